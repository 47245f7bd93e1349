#!/usr/bin/env bash
# Drives a recorded window session on a virtual X server (1024x768, no window manager):
#   fullscreen: starts in full screen (NUBILO_FULLSCREEN=1), taps the black border, draws a
#               stroke, leaves full screen with F11, taps, goes back with Alt+Enter, Ctrl+Q;
#   resize:     a zoom-1 window resized to 500x700, a tap on its border and one on the display,
#               Ctrl+Q;
#   desktop:    NUBILO_SCREEN=desktop/2 in full screen, then Ctrl+Q;
#   action:     the command line of the desktop entry's full-screen action, as the menu starts
#               it (its state folder under WORK/home), then Ctrl+Q.
# The program records to WORK/session.txt and saves WORK/window.png; the window's geometry
# after each step goes to WORK/geometry.txt. Usage: window_session.sh MODE NUBILO WORK
# Exits 77 when no virtual X server is installed at all; any other missing tool is a failure
# that names the tool and the Debian package that brings it.
set -euo pipefail
mode=$1
exe=$2
work=$3
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools window_session xprop:x11-utils

cd "$work"
# NUBILO_VERBOSE: the way it presents is named on stderr, for the tests to check.
export NUBILO_DEVICE=window NUBILO_VERBOSE=1 NUBILO_SCREENSHOT="$work/window.png" NUBILO_RECORD="$work/session.txt" XDG_RUNTIME_DIR="$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
arguments=()
unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK NUBILO_ZOOM NUBILO_FULLSCREEN
case "$mode" in
  fullscreen) export NUBILO_FULLSCREEN=1 ;;
  resize) export NUBILO_ZOOM=1 ;;
  desktop) export NUBILO_FULLSCREEN=1 NUBILO_SCREEN=desktop/2 ;;
  action)
    # The arguments after the program's name on the action's Exec line.
    entry="$(dirname "$helpers")/../../app/desktop/nubilo.desktop"
    exec_line=$(sed -n '/^\[Desktop Action FullScreen\]/,/^\[/s/^Exec=//p' "$entry")
    [ -n "$exec_line" ] || { echo "window_session: no full-screen action in $entry" >&2; exit 1; }
    read -r -a arguments <<<"${exec_line#* }"
    export HOME="$work/home"
    unset XDG_STATE_HOME
    ;;
  *) echo "window_session: unknown mode $mode" >&2; exit 2 ;;
esac

trap stop_x_server EXIT
start_x_server window_session
timeout 60 bash -c '
  set -eu
  mode=$2
  . "$3"
  "$0" "${@:4}" >"$1/output.txt" 2>&1 &
  pid=$!
  win=$(find_window --pid "$pid" 20)
  geometry() {
    sleep 0.5
    xwininfo -id "$win" | sed -n "s/^ *Absolute upper-left X: *//p; s/^ *Absolute upper-left Y: *//p; s/^ *Width: *//p; s/^ *Height: *//p" |
      tr "\n" " " >>"$1/geometry.txt"
    echo >>"$1/geometry.txt"
  }
  tap() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.3; }
  sleep 1
  geometry "$1"
  # Only the size of the icon: xprop draws no picture of one as large as 256x256.
  xprop -id "$win" -notype -f _NET_WM_ICON 32c " = \$0 x \$1\n" _NET_WM_ICON >"$1/icon.txt" || true
  if [ "$mode" = fullscreen ]; then
    # Full screen at zoom 2: the display at (272, 64), 480x640. The top-right corner of the
    # screen is border; clamped to the display it would be the exit button.
    tap 1020 5
    xdotool mousemove --window "$win" 372 264 mousedown 1
    for i in 1 2 3 4 5; do xdotool mousemove --window "$win" $((372 + i * 20)) $((264 + i * 10)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
    xdotool key F11
    geometry "$1"
    tap 100 400
    xdotool key alt+Return
    geometry "$1"
    tap 280 70
  elif [ "$mode" = resize ]; then
    xdotool windowsize "$win" 500 700
    geometry "$1"
    tap 5 5
    tap 211 331
  fi
  close_with_ctrl_q "$win"
  dismiss_about_box window_session $pid "$1/output.txt"
' "$exe" "$work" "$mode" "$helpers" "${arguments[@]}"
