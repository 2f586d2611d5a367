#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (unit and desktop tests).
# Set SANITIZE=1 for an AddressSanitizer and UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

build=build
# Warnings fail the build here, and so in CI (.ci/run).
flags=(-DSCREENSHOT_WERROR=ON)
if [ "${SANITIZE:-0}" = 1 ]; then
  build=build-asan
  flags+=(-DSCREENSHOT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
