#!/usr/bin/env bash
# Cross-builds the Windows program and its tests into BUILD, then runs them under Wine there.
# Usage: build-and-test.sh BUILD [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
shift
SCREENSHOT_WINDOWS_BUILD=$build JOBS=${JOBS:-2} "$root/scripts/build-windows.sh"
cd "$build"
ctest --output-on-failure -j2 "$@"
