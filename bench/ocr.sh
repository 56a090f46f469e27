#!/usr/bin/env bash
# Request latency of the "ocr" command beside recognition alone: a private Xvfb with a 1280x720
# window holding four text regions, then tests/programs/ocr_bench.
# Usage: bench/ocr.sh [build-dir] [requests]   (defaults: build, 50)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target ocr_bench text_window >/dev/null

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -u "$ready" number
export DISPLAY=":$number"

fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/text_window" --class Bench --geometry 1280x720+50+50 \
  --scene bench/scenes/window-1280x720.json </dev/null >"$fifo" &
pids+=($!)
read -r _ <"$fifo"
rm -f "$fifo"

"$build/ocr_bench" "${2:-50}"
