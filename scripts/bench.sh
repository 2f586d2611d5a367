#!/usr/bin/env bash
# Builds the program and the benchmarks (Release) and runs them, printing their figures: the
# in-process benchmarks on a private Xvfb 1920x1080x24, the Wayland ones in private headless
# sessions (sway for wlr-screencopy; GNOME, KWin and sway for the desktops' D-Bus routes,
# bench/desktop_bench.py), then the running program's series on Xvfbs of its own
# (bench/series_bench.py). Only what is started for this is stopped.
# Usage: scripts/bench.sh [BUILD_DIR] [series_bench options, e.g. --shots 40 --folder DIR]
#        (default BUILD_DIR: build-bench)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build-bench"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then build="$1"; shift; fi
benches=()
for src in "$repo"/bench/*_bench.cpp; do benches+=("$(basename "$src" .cpp)"); done

"$repo/scripts/deps.sh" bench
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target screenshot "${benches[@]}" showpicture paintpicture paintroot slowfs wmping >/dev/null

work="$(mktemp -d)"
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension RANDR \
  3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$work/display")"

cd "$work"
for bench in "${benches[@]}"; do
  # These need a Wayland session: run below, in sessions of their own.
  case "$bench" in wayland_bench|desktop_bench) continue ;; esac
  echo "== $bench"
  "$build/bench/$bench"
done
echo "== wayland_bench (headless sway, 1920x1080)"
/usr/bin/python3 "$repo/tests/desktop/wayland_harness.py" -- "$build/bench/wayland_bench"
echo "== wayland_series_bench (headless sway, 1920x1080)"
SCREENSHOT_BUILD="$build" /usr/bin/python3 "$repo/bench/wayland_series_bench.py" "$build"
echo "== desktop_bench (headless GNOME, KWin, sway; 1920x1080)"
/usr/bin/python3 "$repo/bench/desktop_bench.py" "$build"

# The system's Python: the one the Debian packages (Pillow) are installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
echo "== series_bench"
"$python" "$repo/bench/series_bench.py" "$build/screenshot" "$@"
# SCREENSHOT_BENCH_BEFORE=path/to/another/screenshot compares that build on the slow disk too.
echo "== slow_disk_bench"
"$python" "$repo/bench/slow_disk_bench.py" "$build" ${SCREENSHOT_BENCH_BEFORE:+--before "$SCREENSHOT_BENCH_BEFORE"}
# The Windows program under Wine beside this build, where a Windows build is there (it is not
# made here: scripts/build-windows.sh takes minutes).
windows_build="${SCREENSHOT_BENCH_WINDOWS:-$repo/build-windows}"
if [ -f "$windows_build/screenshot.exe" ]; then
  windows_build="$(cd "$windows_build" && pwd)"   # Wine wants its prefix as an absolute path
  echo "== program_shot under Wine ($windows_build)"
  "$repo/tests/windows/wine-prefix.sh" start "$windows_build/wine-prefix"
  SCREENSHOT_WINE_BUILD="$windows_build" SCREENSHOT_WINE_PREFIX="$windows_build/wine-prefix" \
    "$python" "$repo/tests/windows/bench_program_shot.py" 20 "$build/screenshot" || true
  "$repo/tests/windows/wine-prefix.sh" stop "$windows_build/wine-prefix"
fi
