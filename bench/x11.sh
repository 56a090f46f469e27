#!/usr/bin/env bash
# Window listing and capture figures of the X11 backend: a private Xvfb 1920x1080x24 with openbox
# and eight windows (six small ones, one 1280x720, one 1920x1080), then bench/programs/x11_bench.
# Usage: bench/x11.sh [build-dir]   (default: build); SMALL=N for N small windows instead of six.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target x11_bench text_window >/dev/null

source scripts/lib/display.sh

start_display
openbox --sm-disable >/dev/null 2>&1 &
display_pids+=($!)
sleep 1

for i in $(seq "${SMALL:-6}"); do
  start_window --class "Small$i" --geometry "400x300+$((i * 20 % 1400))+$((i * 15 % 700))"
done
start_window --class Bench720 --geometry 1280x720+100+100
start_window --class Bench1080 --geometry 1920x1080+0+0

"$build/x11_bench"
