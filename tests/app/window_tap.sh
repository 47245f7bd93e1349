#!/usr/bin/env bash
# Taps the exit button of a window run once, holding the button HOLD milliseconds (0: press and
# release in one go, as a touchpad tap or a remote desktop's click comes), and waits for the run
# to end by itself. The run plays a script that only waits, so only the tap can end it early.
# Usage: window_tap.sh NUBILO WORKDIR HOLD. Exits 77 when no virtual X server is installed.
set -euo pipefail
exe=$1
work=$2
hold=$3
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools window_tap

cd "$work"
printf 'wait 9000\n' >"$work/wait.txt"
export NUBILO_DEVICE=window NUBILO_ZOOM=1 NUBILO_INPUT="$work/wait.txt" XDG_RUNTIME_DIR="$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK NUBILO_SCREENSHOT NUBILO_RECORD NUBILO_FULLSCREEN

trap stop_x_server EXIT
start_x_server window_tap
timeout 60 bash -c '
  set -eu
  exe=$0 work=$1 hold=$2
  . "$3"
  "$exe" >"$work/output.txt" 2>&1 &
  pid=$!
  # The window by the pid the program gave it, once it is on the screen.
  win=$(find_window --pid "$pid" 20) || { kill "$pid" 2>/dev/null; exit 1; }
  # The exit button: the display pixel 8 from the right edge, 6 from the top (zoom 1, no border).
  width=$(xwininfo -id "$win" | sed -n "s/^ *Width: *//p")
  if [ "$hold" = 0 ]; then
    xdotool mousemove --window "$win" $((width - 8)) 6 mousedown 1 mouseup 1
  else
    xdotool mousemove --window "$win" $((width - 8)) 6 mousedown 1 sleep "0.$(printf %03d "$hold")" mouseup 1
  fi
  # The tap ends the run within a few steps; the script would keep it open for minutes.
  for i in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; exit $?; }
    sleep 0.1
  done
  echo "window_tap: a ${hold} ms tap on the exit button did not end the run within 20 s" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
' "$exe" "$work" "$hold" "$helpers"
