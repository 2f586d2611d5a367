#!/usr/bin/env bash
# An X server of the unit tests' own for Wine's windows: "start" runs Xvfb on a free display
# with openbox on it and writes "DISPLAY XVFB_PID OPENBOX_PID" to FILE; "stop" ends both by
# their pids. Without a window manager Wine waits 2 s at every window it hides for the
# manager that never answers.
# Usage: unit-display.sh start|stop FILE
set -euo pipefail
action=$1
file=$2
case "$action" in
  start)
    rm -f "$file"
    number_file=$(mktemp)
    # -displayfd picks a display nobody uses and tells its number once it is ready.
    Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp -noreset 4>"$number_file" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      [ -s "$number_file" ] && break
      kill -0 "$pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
      sleep 0.1
    done
    [ -s "$number_file" ] || { kill "$pid"; echo "Xvfb gave no display" >&2; exit 1; }
    display=":$(tr -d '\n' <"$number_file")"
    rm -f "$number_file"
    DISPLAY=$display openbox --sm-disable </dev/null >/dev/null 2>&1 &
    manager=$!
    # Up once it has named itself on the root window.
    for _ in $(seq 100); do
      DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      kill -0 "$manager" 2>/dev/null || { kill "$pid"; echo "openbox did not start" >&2; exit 1; }
      sleep 0.05
    done
    echo "$display $pid $manager" >"$file"
    ;;
  stop)
    [ -f "$file" ] || exit 0
    read -r _ pid manager <"$file"
    kill "$manager" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    rm -f "$file"
    ;;
  *) echo "usage: $0 start|stop FILE" >&2; exit 2 ;;
esac
