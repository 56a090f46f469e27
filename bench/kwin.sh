#!/usr/bin/env bash
# Window lookup and capture figures in a KDE Plasma Wayland session: a private headless KWin
# (1920x1080, software rendering) with its rootless XWayland on a private session bus, a Wayland-
# native 1280x720 window ("Bench720") and an X client of the same size ("X720"), six small windows
# of each kind, then bench/programs/session_bench. bench/x11.sh gives the X11 figures beside it.
# Usage: bench/kwin.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target session_bench text_window wayland_text_window >/dev/null

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -m 700 "$scratch/runtime"
mkdir -p "$scratch/data/applications" "$scratch/config"
sed "s|@WINTEXT_EXECUTABLE@|$(realpath "$build/session_bench")|" platform/wayland/wintext.desktop.in \
  >"$scratch/data/applications/session-bench.desktop"
# The installed kwin_wayland carries a file capability that a root run trips over; a copy does not.
cp /usr/bin/kwin_wayland "$scratch/kwin_wayland"

{ read -r bus; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
  --address="unix:path=$scratch/bus" 2>/dev/null)
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS=$bus XDG_RUNTIME_DIR=$scratch/runtime
XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache \
  WAYLAND_DISPLAY= DISPLAY= \
  "$scratch/kwin_wayland" --virtual --xwayland --socket bench --width 1920 --height 1080 \
  --no-lockscreen --no-global-shortcuts --no-kactivities >/dev/null 2>&1 &
kwin=$!
pids+=("$kwin")
export WAYLAND_DISPLAY=bench
# KWin listens for XWayland's clients itself and names the display on XWayland's command line.
display=""
until [ -S "$scratch/runtime/bench" ] && [ -n "$display" ]; do
  sleep 0.2
  display=$(pgrep -a -P "$kwin" Xwayland | grep -oE ' :[0-9]+' | head -1 | tr -d ' ' || true)
done
export DISPLAY=$display

start() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "$@" </dev/null >"$fifo" 2>/dev/null &
  pids+=($!)
  read -r _ <"$fifo"
  rm -f "$fifo"
}
for i in $(seq 6); do
  start "$build/wayland_text_window" --app-id "WSmall$i" --size 400x300
  start "$build/text_window" --class "XSmall$i" --geometry "400x300+$((i * 20))+$((i * 15))"
done
start "$build/wayland_text_window" --app-id Bench720 --size 1280x720
start "$build/text_window" --class X720 --geometry 1280x720+100+100

"$build/session_bench"
