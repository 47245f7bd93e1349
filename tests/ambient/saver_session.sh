# Shared by the screen-saver harnesses; sourced, not run. saver_session NAME WORK: the runs' own
# folders under WORK (a home, a run folder, a private runtime folder; whatever a run writes would
# land there), no inherited settings, the pids in "pids" killed at exit, and a private virtual X
# server (x11_helpers.sh, sourced before this).
saver_session() {
  local name=$1 work=$2
  mkdir -p "$work/home" "$work/run" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
  export XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK NUBILO_SCREENSHOT NUBILO_DEVICE XSCREENSAVER_WINDOW
  result="$work/result.txt"
  : >"$result"
  pids=()
  trap saver_session_end EXIT
  start_x_server "$name"
}

saver_session_end() {
  local pid
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  stop_x_server
}
