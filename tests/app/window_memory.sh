#!/usr/bin/env bash
# Four starts from the menu (--state-dir) on a virtual X server with no window manager, each
# ended by SIGTERM: 1 moves and resizes the window; 2 finds it there, then goes to full screen
# (F11); 3 opens in full screen; 4, with --window, opens as a window where 1 left it. After each
# start the window's geometry goes to WORK/geometry.txt, after each run the state folder's
# window.txt to WORK/state-N.txt. Usage: window_memory.sh NUBILO WORK
# Exits 77 when no virtual X server is installed at all.
set -euo pipefail
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"

if [ "${1:-}" = --runs ]; then
  exe=$2
  work=$3
  geometry() {
    sleep 0.5
    xwininfo -id "$1" | sed -n "s/^ *Absolute upper-left X: *//p; s/^ *Absolute upper-left Y: *//p; s/^ *Width: *//p; s/^ *Height: *//p" |
      tr "\n" " " >>"$work/geometry.txt"
    echo >>"$work/geometry.txt"
  }
  # run N STEP [ARGUMENT...]: one start from the menu; STEP is done to its window before SIGTERM.
  run() {
    local n=$1 step=$2 pid win
    shift 2
    "$exe" --state-dir "$@" >"$work/output-$n.txt" 2>&1 &
    pid=$!
    win=$(find_window --pid "$pid" 20)
    sleep 0.5
    geometry "$win"
    "$step" "$win"
    kill -TERM "$pid"
    wait "$pid"
    cp "$work/state/nubilo/window.txt" "$work/state-$n.txt"
  }
  move() { xdotool windowmove "$1" 50 60 windowsize "$1" 300 400; sleep 0.5; }
  full() { xdotool mousemove --window "$1" 10 10 key F11; geometry "$1"; }
  nothing() { :; }
  run 1 move
  run 2 full
  run 3 nothing
  run 4 nothing --window
  exit 0
fi

exe=$1
work=$2
require_x_tools window_memory
cd "$work"
export NUBILO_DEVICE=window XDG_RUNTIME_DIR="$work" XDG_STATE_HOME="$work/state"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK NUBILO_ZOOM NUBILO_FULLSCREEN NUBILO_RECORD \
  NUBILO_SCREENSHOT NUBILO_VERBOSE
trap stop_x_server EXIT
start_x_server window_memory
timeout 90 bash "$0" --runs "$exe" "$work"
