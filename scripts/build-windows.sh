#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 (installing what is missing first) into
# build-windows/, or into the folder SCREENSHOT_WINDOWS_BUILD names.
# Leaves build-windows/screenshot.exe, one file that needs only Windows' own DLLs, once the
# layer's Win32 pieces are all there; the tests (run under Wine) are built beside it:
#   cd build-windows && ctest --output-on-failure
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SCREENSHOT_WINDOWS_BUILD:-$root/build-windows}

"$root/scripts/deps.sh" windows
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSCREENSHOT_WERROR=ON
cmake --build "$build" -j"${JOBS:-4}"
if [ -f "$build/screenshot.exe" ]; then
  echo "Built $build/screenshot.exe"
fi
