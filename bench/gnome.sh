#!/usr/bin/env bash
# Capture figures in a GNOME Wayland session: a private headless gnome-shell (mutter 43, virtual
# 1280x800 monitor, software rendering) with PipeWire, WirePlumber and the ScreenCast portal on
# private buses, a Wayland-native 1280x720 window ("Bench720") picked in the portal's picker
# (answered over AT-SPI), then bench/programs/portal_bench. bench/x11.sh and bench/kwin.sh give the
# X11 and KDE figures for the same window size.
# Usage: bench/gnome.sh [build-dir] [runs]   (defaults: build, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-20}
cmake --build "$build" --target portal_bench wayland_text_window >/dev/null

scratch=$(mktemp -d /tmp/wintext-gnome-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The buses start the portal and its helpers on demand: they belong to this session's runtime
  # folder, which names them.
  for environ in /proc/[0-9]*/environ; do
    if grep -qz "^XDG_RUNTIME_DIR=$scratch/runtime$" "$environ" 2>/dev/null; then
      pid=${environ#/proc/}
      kill "${pid%/environ}" 2>/dev/null || true
    fi
  done
  wait 2>/dev/null || true
  sleep 0.5
  rm -rf "$scratch" 2>/dev/null || true
}
trap cleanup EXIT

mkdir -m 700 "$scratch/runtime"
home=$scratch/home
mkdir -p "$home/.local/share/applications"
printf '[Desktop Entry]\nType=Application\nName=Bench720\nExec=%s\nStartupWMClass=Bench720\n' \
  "$(realpath "$build/wayland_text_window")" >"$home/.local/share/applications/Bench720.desktop"
export XDG_RUNTIME_DIR=$scratch/runtime HOME=$home XDG_CONFIG_HOME=$home/.config \
  XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache \
  XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=bench
unset DISPLAY

cat >"$scratch/system.conf" <<CONF
<busconfig><type>system</type><listen>unix:path=$scratch/runtime/system-bus</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*"/>
<allow receive_sender="*"/><allow own="*"/></policy></busconfig>
CONF
{ read -r system_bus; read -r pid; } < <(dbus-daemon --config-file="$scratch/system.conf" --fork \
  --print-address=1 --print-pid=1 2>/dev/null)
pids+=("$pid")
export DBUS_SYSTEM_BUS_ADDRESS=$system_bus
{ read -r bus; read -r pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
  --address="unix:path=$scratch/runtime/bus" 2>/dev/null)
pids+=("$pid")
export DBUS_SESSION_BUS_ADDRESS=$bus
pipewire >/dev/null 2>&1 &
pids+=($!)
wireplumber >/dev/null 2>&1 &
pids+=($!)
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display=bench \
  >/dev/null 2>&1 &
pids+=($!)
until [ -S "$scratch/runtime/bench" ] && gdbus call --session --dest org.freedesktop.DBus \
  --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.gnome.Shell \
  2>/dev/null | grep -q true; do
  sleep 0.2
done

fifo=$scratch/ready
mkfifo "$fifo"
"$build/wayland_text_window" --app-id Bench720 --title Bench720 --size 1280x720 \
  </dev/null >"$fifo" 2>/dev/null &
pids+=($!)
read -r _ <"$fifo"

/usr/bin/python3 tests/support/answer_screen_share.py Bench720 &
"$build/portal_bench" "$runs"
