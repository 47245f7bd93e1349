#!/usr/bin/env bash
# Drives the program in a real window on a virtual X server: waits for the window, draws with
# the mouse, presses Ctrl+Q, dismisses the about box. Usage: window_smoke.sh NUBILO WORKDIR
# Exits 77 when no virtual X server is installed at all; any other missing tool is a failure
# that names the tool and the Debian package that brings it (scripts/install-deps installs them).
set -euo pipefail
exe=$1
work=$2
command -v Xvfb >/dev/null || exit 77
for need in xvfb-run:xvfb xauth:xauth xdotool:xdotool xwininfo:x11-utils; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "window_smoke: ${need%%:*} is missing; install the Debian package ${need#*:}" >&2; exit 1; }
done

cd "$work"
export NUBILO_DEVICE=window NUBILO_SCREENSHOT="$work/shot.png" NUBILO_ZOOM=2 XDG_RUNTIME_DIR="$work"
# The display server's client libraries, which SDL loads and unloads at run time, keep a few
# blocks to the end that the leak checker cannot attribute; the headless tests check our own
# code for leaks. Memory errors are still caught here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -eu
  "$0" >"$1/output.txt" 2>&1 &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name "^Quorin$" | head -n 1)
  sleep 1
  xdotool mousemove --window "$win" 100 200 mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove --window "$win" $((100 + i * 20)) $((200 + i * 10)); sleep 0.05; done
  xdotool mouseup 1
  sleep 1
  # No window manager runs: keys go to the window under the pointer.
  xdotool mousemove --window "$win" 5 300 key ctrl+q
  # The about box: press its OK button (centred under the text) with the mouse.
  about=""
  for i in $(seq 1 100); do
    about=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"Nubilo ver .*/\1/p" | head -n 1)
    [ -n "$about" ] && break
    sleep 0.1
  done
  if [ -z "$about" ]; then
    # The device says so when a dialog could not come up (on X11, usually no core fonts).
    why=$(grep -m 1 "cannot show dialogs" "$1/output.txt" || true)
    echo "window_smoke: no about box${why:+: $why (the X core fonts come with the Debian package xfonts-base)}" >&2
    kill $pid 2>/dev/null || true; exit 1
  fi
  sleep 0.5
  width=$(xwininfo -id "$about" | sed -n "s/^ *Width: //p")
  height=$(xwininfo -id "$about" | sed -n "s/^ *Height: //p")
  for y in $(seq $((height / 2)) 5 $((height - 5))); do
    kill -0 $pid 2>/dev/null || break
    xdotool mousemove --window "$about" $((width / 2)) "$y" click 1 2>/dev/null || true
    sleep 0.3
  done
  for i in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    echo "window_smoke: program still running after the about box" >&2
    kill $pid; exit 1
  fi
  wait $pid
' "$exe" "$work"
