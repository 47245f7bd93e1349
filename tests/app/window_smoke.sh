#!/usr/bin/env bash
# Drives the program in a real window on a virtual X server: waits for the window, keeps the
# names it shows the desktop in WORKDIR/names.txt, draws with the mouse, presses Ctrl+Q,
# dismisses the about box. Usage: window_smoke.sh NUBILO WORKDIR
# Exits 77 when no virtual X server is installed at all; any other missing tool is a failure
# that names the tool and the Debian package that brings it (scripts/install-deps installs them).
set -euo pipefail
exe=$1
work=$2
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools window_smoke xprop:x11-utils

cd "$work"
export NUBILO_DEVICE=window NUBILO_SCREENSHOT="$work/shot.png" NUBILO_ZOOM=2 XDG_RUNTIME_DIR="$work"
# The display server's client libraries, which SDL loads and unloads at run time, keep a few
# blocks to the end that the leak checker cannot attribute; the headless tests check our own
# code for leaks. Memory errors are still caught here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK

trap stop_x_server EXIT
start_x_server window_smoke
timeout 60 bash -c '
  set -eu
  . "$2"
  "$0" >"$1/output.txt" 2>&1 &
  pid=$!
  win=$(find_window --pid "$pid" 20)
  # What the title bar, the taskbar and Alt-Tab read.
  xprop -id "$win" WM_CLASS WM_NAME _NET_WM_NAME >"$1/names.txt"
  xdotool mousemove --window "$win" 100 200 mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove --window "$win" $((100 + i * 20)) $((200 + i * 10)); sleep 0.05; done
  xdotool mouseup 1
  close_with_ctrl_q "$win"
  dismiss_about_box window_smoke $pid "$1/output.txt"
' "$exe" "$work" "$helpers"
