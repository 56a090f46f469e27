#!/usr/bin/env bash
# Request latency of the "ocr" command beside recognition alone: a private Xvfb with a 1280x720
# window holding four text regions, then bench/programs/ocr_bench.
# Usage: bench/ocr.sh [build-dir] [requests]   (defaults: build, 50)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target ocr_bench text_window >/dev/null
source scripts/lib/display.sh

start_display
start_window --class Bench --geometry 1280x720+50+50 --scene bench/scenes/window-1280x720.json
"$build/ocr_bench" "${2:-50}"
