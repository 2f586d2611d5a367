#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each on a private Xvfb 1920x1080x24, printing
# their figures; then the Wayland routes' benchmark in headless GNOME, KWin and sway sessions
# (bench/desktop_bench.py). Only what is started here is stopped here.
# Usage: scripts/bench.sh [BUILD_DIR]     (default: build-bench)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build-bench}"
benches=()
for src in "$repo"/bench/*_bench.cpp; do benches+=("$(basename "$src" .cpp)"); done

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${benches[@]}" showpicture >/dev/null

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
  # That one needs a Wayland session: run below, in its own sessions.
  [ "$bench" = desktop_bench ] && continue
  echo "== $bench"
  "$build/bench/$bench"
done
echo "== desktop_bench"
/usr/bin/python3 "$repo/bench/desktop_bench.py" "$build"
