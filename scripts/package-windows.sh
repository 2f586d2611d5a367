#!/usr/bin/env bash
# Builds the Windows program, then its installer (NSIS, 64-bit) and a portable zip (the .exe and
# the licence) beside it: build-windows/screenshot-<version>-setup.exe and
# build-windows/screenshot-<version>.zip, or in the folder SCREENSHOT_WINDOWS_BUILD names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SCREENSHOT_WINDOWS_BUILD:-$root/build-windows}

"$root/scripts/build-windows.sh"
"$root/scripts/deps.sh" windows-package
# The project's one version, as the Debian package has it.
version=$(sed -n 's/^project(screenshot VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package-windows.sh: no version in CMakeLists.txt" >&2; exit 1; }
version4=$version
while [ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]; do version4=$version4.0; done

setup=$build/screenshot-$version-setup.exe
makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DEXE="$build/screenshot.exe" \
  -DLICENSE="$root/LICENSE" -DICON="$root/resources/icon.ico" -DOUTFILE="$setup" \
  "$root/resources/installer.nsi"

zip=$build/screenshot-$version.zip
python3 - "$zip" "$build/screenshot.exe" "$root/LICENSE" <<'PY'
import sys, zipfile
out, exe, licence = sys.argv[1:]
with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(exe, "screenshot.exe")
    z.write(licence, "LICENSE.txt")
import os
os.replace(out + ".part", out)
PY
echo "Built $setup and $zip"
