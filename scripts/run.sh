#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the current display (X11 or Wayland).
# Shots are written to the folder the program is started from.
set -euo pipefail
here="$(pwd)"
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run this from a desktop session," >&2
  echo "or start an X server first, e.g.: Xvfb :1 -screen 0 1920x1080x24 & DISPLAY=:1 $0" >&2
  exit 1
fi
scripts/deps.sh run
repo="$(pwd)"
cmake -S . -B build-run -DSCREENSHOT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-run -j "$(nproc)" --target screenshot
cd "$here"
# Qt wants a runtime folder of the user's own; a login session gives one, root's shell or an
# ssh session often not. Ours lives in /tmp, and is taken only if it is really ours and private.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/screenshot-runtime-$(id -u)"
  mkdir -m 700 "$runtime" 2>/dev/null || true
  if [ -d "$runtime" ] && [ ! -L "$runtime" ] && [ -O "$runtime" ] && [ "$(stat -c %a "$runtime")" = 700 ]; then
    export XDG_RUNTIME_DIR="$runtime"
  else
    XDG_RUNTIME_DIR="$(mktemp -d)"
    export XDG_RUNTIME_DIR
  fi
fi
exec "$repo/build-run/screenshot" "$@"
