#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each on a private Xvfb 1920x1080x24, printing
# their figures; the Wayland one runs on a private headless sway (tests/desktop/wayland_harness.py,
# needs what scripts/deps.sh test installs). Only what is started here is stopped here.
# Usage: scripts/bench.sh [BUILD_DIR]     (default: build-bench)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build-bench}"
benches=()
for src in "$repo"/bench/*_bench.cpp; do benches+=("$(basename "$src" .cpp)"); done

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${benches[@]}" >/dev/null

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
  [ "$bench" = wayland_bench ] && continue
  echo "== $bench"
  "$build/bench/$bench"
done
echo "== wayland_bench (headless sway, 1920x1080)"
/usr/bin/python3 "$repo/tests/desktop/wayland_harness.py" -- "$build/bench/wayland_bench"
