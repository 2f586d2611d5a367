#!/usr/bin/env bash
# The Windows tests' own Wine prefix. "start" makes it once (wineboot, Wine's fonts copied in),
# starts its server for good and warms it; "stop" ends the server and every Wine process of
# the prefix. Started this way, Wine's helpers (services.exe, winedevice.exe) never hold a
# test's output pipe, which would keep ctest waiting.
# With DISPLAY_FILE (unit-display.sh's), the server starts on that display, so the windows of
# the programs run in the prefix have one.
# Usage: wine-prefix.sh start|stop PREFIX [DISPLAY_FILE]
set -euo pipefail
action=$1
export WINEPREFIX=$2
if [ -n "${3:-}" ] && [ -f "$3" ]; then
  read -r DISPLAY _ <"$3"
  export DISPLAY
fi
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
# Debian's own paths first: /usr/bin/wine* are alternatives that need not be there.
first_of() { for p in "$@"; do [ -x "$p" ] && { echo "$p"; return; }; done; command -v "$(basename "$1")"; }
wine=$(first_of /usr/lib/wine/wine64 /usr/bin/wine64)
wineserver=$(first_of /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver /usr/bin/wineserver)

case "$action" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # Made whole beside its place, then moved in: an interrupted start leaves no half prefix.
      rm -rf "$WINEPREFIX.new"
      mkdir -p "$(dirname "$WINEPREFIX")"
      WINEPREFIX=$WINEPREFIX.new "$wine" wineboot --init </dev/null >/dev/null 2>&1
      WINEPREFIX=$WINEPREFIX.new "$wineserver" -k || true
      WINEPREFIX=$WINEPREFIX.new "$wineserver" -w
      # Wine reads Tahoma and Marlett only from the prefix (frame buttons, captions).
      cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX.new/drive_c/windows/Fonts/" 2>/dev/null || true
      mv "$WINEPREFIX.new" "$WINEPREFIX"
    fi
    # One left running by an earlier start serves as well.
    "$wineserver" -p </dev/null >/dev/null 2>&1 || true
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    ;;
  *) echo "usage: $0 start|stop PREFIX" >&2; exit 2 ;;
esac
