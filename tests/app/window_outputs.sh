#!/usr/bin/env bash
# Runs the program once on the window device under a virtual X server (1024x768, no window
# manager), with the settings given, and ends it as MODE says:
#   run:   as it ends by itself: the about box, when one comes up, is dismissed;
#   f12:   once the window shows, F12 is pressed twice (two captures), then Ctrl+Q and the about
#          box as in run; WORK/title_before.txt, title.txt and title_after.txt are the
#          window's title before, after the first, and once the note has gone;
#   term:  SIGTERM once the about box is up; term2 sends a second one right after;
#   term-running: SIGTERM while the run goes on (it ends on its own about box).
# Writes WORK/output.txt, WORK/status.txt (the program's exit status, or "signal N") and, for
# the term modes, WORK/dialogs.txt (the about boxes still on the screen once it ended).
# Usage: window_outputs.sh MODE NUBILO WORK [NAME=VALUE...]
# Exits 77 when no virtual X server is installed at all.
set -euo pipefail
mode=$1
exe=$2
work=$3
shift 3
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools window_outputs

cd "$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK NUBILO_ZOOM NUBILO_FULLSCREEN NUBILO_RECORD NUBILO_SCREENSHOT
export NUBILO_DEVICE=window
for setting in "$@"; do export "$setting"; done

trap stop_x_server EXIT
start_x_server window_outputs
timeout 60 bash -c '
  set -u
  work=$1 mode=$2
  . "$3"
  "$0" >"$work/output.txt" 2>&1 &
  pid=$!
  # Alive and not yet a zombie (one that died and is not yet waited for).
  alive() { [ -e "/proc/$pid" ] && ! grep -q "^[0-9]* (.*) Z" "/proc/$pid/stat" 2>/dev/null; }
  about_box() { xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"Nubilo ver .*/\1/p" | head -n 1; }
  finish() {
    local status=0
    wait "$pid" || status=$?
    if [ "$status" -gt 128 ]; then echo "signal $((status - 128))"; else echo "$status"; fi >"$work/status.txt"
  }
  if [ "$mode" = f12 ]; then
    win=$(find_window --pid "$pid" 20)
    # The title bar says what was saved for a few seconds, then the title is as it was.
    title() { xdotool getwindowname "$win" 2>/dev/null || true; }
    title >"$work/title_before.txt"
    # Each key once the capture before it is written (the program says so), so the two presses
    # are two captures, each of its own step.
    saved() { for i in $(seq 1 100); do grep -q "Screen capture saved to Nubilo_000$1" "$work/output.txt" && break; sleep 0.1; done; }
    press_key "$win" F12
    for i in $(seq 1 50); do title >"$work/title.txt"; grep -q saved "$work/title.txt" && break; sleep 0.1; done
    saved 1
    press_key "$win" F12
    saved 2
    for i in $(seq 1 100); do title >"$work/title_after.txt"; grep -q saved "$work/title_after.txt" || break; sleep 0.1; done
    close_with_ctrl_q "$win"
  fi
  if [ "$mode" = term-running ]; then
    find_window --pid "$pid" 20 >/dev/null
    sleep 1
    kill -TERM "$pid"
  fi
  # The program ends by itself (a refused setting), or puts up its about box (on the screen:
  # mapped, not only made).
  for i in $(seq 1 200); do
    alive || break
    about_box_up && break
    sleep 0.1
  done
  if ! alive; then
    finish
    about_box >"$work/dialogs.txt"
    exit 0
  fi
  case "$mode" in
    term|term2)
      kill -TERM "$pid"
      # Apart, as two sent at once may arrive as one; but soon, while the first is being taken.
      [ "$mode" = term2 ] && sleep 0.05 && kill -TERM "$pid" 2>/dev/null
      for i in $(seq 1 50); do alive || break; sleep 0.1; done
      if alive; then
        echo "still running 5 s after the signal" >"$work/status.txt"
        kill -KILL "$pid"
        wait "$pid" || true
      else
        finish
      fi
      sleep 0.5
      about_box >"$work/dialogs.txt" ;;
    *)
      dismiss_about_box window_outputs "$pid" "$work/output.txt"
      echo $? >"$work/status.txt" ;;
  esac
' "$exe" "$work" "$mode" "$helpers"
