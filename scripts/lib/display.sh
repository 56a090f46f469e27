# Shell functions for scripts that need a private X display with sample windows. Source it; it
# stops everything it started when the script exits.
#   start_display            starts Xvfb 1920x1080x24 on a free display and exports DISPLAY
#   start_window ARGS...     starts $build/text_window ARGS and waits until its window is drawn

display_pids=()
stop_display() {
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_display EXIT

start_display() {
  local ready number
  exec {ready}<> <(:)
  Xvfb -displayfd "$ready" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  display_pids+=($!)
  read -r -u "$ready" number
  exec {ready}>&-
  export DISPLAY=":$number"
}

start_window() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "${build:-build}/text_window" "$@" </dev/null >"$fifo" 2>/dev/null &
  display_pids+=($!)
  read -r _ <"$fifo"
  rm -f "$fifo"
}
