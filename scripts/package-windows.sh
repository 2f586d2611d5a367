#!/usr/bin/env bash
# Builds the Windows program, then its installer (NSIS, 64-bit) and a portable zip (the .exe and
# the licence) beside it: build-windows/screenshot-<version>-setup.exe and
# build-windows/screenshot-<version>.zip, or in the folder SCREENSHOT_WINDOWS_BUILD names.
# Usage: package-windows.sh [--exe PROGRAM --out FOLDER]
#   --exe packs a program already built (nothing is built) and --out puts both files there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SCREENSHOT_WINDOWS_BUILD:-$root/build-windows}
exe=
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --exe) exe=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--exe PROGRAM --out FOLDER]" >&2; exit 2 ;;
  esac
done
if [ -z "$exe" ]; then
  "$root/scripts/build-windows.sh"
  exe=$build/screenshot.exe
fi
out=${out:-$(dirname "$exe")}
[ -f "$exe" ] || { echo "package-windows.sh: no program at $exe" >&2; exit 1; }
mkdir -p "$out"
# makensis reads the files from its own folder: absolute paths.
exe=$(realpath "$exe")
out=$(realpath "$out")
"$root/scripts/deps.sh" windows-package
# The project's one version, as the Debian package has it.
version=$(sed -n 's/^project(screenshot VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package-windows.sh: no version in CMakeLists.txt" >&2; exit 1; }
version4=$version
while [ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]; do version4=$version4.0; done

setup=$out/screenshot-$version-setup.exe
makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DEXE="$exe" \
  -DLICENSE="$root/LICENSE" -DICON="$root/resources/icon.ico" -DOUTFILE="$setup" \
  "$root/resources/installer.nsi"

zip=$out/screenshot-$version.zip
python3 - "$zip" "$exe" "$root/LICENSE" <<'PY'
import os, sys, zipfile
out, exe, licence = sys.argv[1:]
with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(exe, "screenshot.exe")
    z.write(licence, "LICENSE.txt")
os.replace(out + ".part", out)
PY
echo "Built $setup and $zip"
