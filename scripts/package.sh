#!/usr/bin/env bash
# Builds the Debian package screenshot_<version>_<arch>.deb with CPack, from a build made with
# the flags Debian builds its own packages with, and copies it into OUT_DIR.
# Usage: scripts/package.sh [OUT_DIR]      (default: the current folder)
#        BUILD_DIR=DIR scripts/package.sh  builds in DIR (default: build-package)
#        JOBS=N scripts/package.sh       compiles N files at a time (default: all cores)
set -euo pipefail
out="$(realpath -m "${1:-.}")"
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${BUILD_DIR:-$repo/build-package}")"
"$repo/scripts/deps.sh" package

# Hardening and optimisation as dpkg-buildflags gives them; the None build type adds nothing.
# From the source tree, so the file-prefix map it adds points there, wherever this is run.
cd "$repo"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DSCREENSHOT_TESTS=OFF -DSCREENSHOT_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target screenshot

rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
debs=("$build"/cpack/screenshot_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no package" >&2; exit 1; }
mkdir -p "$out"
cp "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"
