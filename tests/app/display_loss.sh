#!/usr/bin/env bash
# The display server killed under a running window: the program must end by itself. Starts a
# window run (no script: a user's run) of SCREEN at ZOOM, in full screen when FULL is 1, on
# SERVER (x11: Xvfb; weston: weston nested on Xvfb, the program seeing only Wayland), waits for
# its window (under weston: for DELAY alone), lets it run DELAY seconds (DELAY "about": until
# Ctrl+Q has brought up the about box, under X only), kills the server by its
# pid and waits up to 10 s for the program. Writes WORKDIR/output.txt (its stdout and stderr),
# display.txt (which display it was: "X display :N" or "Wayland display NAME"), ended.txt (its
# exit status, or "running" when it had to be killed) and cpu.txt (the clock ticks of CPU it
# used from the kill on, as /proc read it while it still ran).
# Usage: display_loss.sh NUBILO WORKDIR SCREEN ZOOM FULL DELAY [SERVER]
# Exits 77 when the server is not installed.
set -euo pipefail
exe=$1 work=$2 screen=$3 zoom=$4 full=$5 delay=$6 server=${7:-x11}
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools display_loss
[ "$server" = x11 ] || command -v weston >/dev/null || exit 77

cd "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export NUBILO_DEVICE=window NUBILO_SCREEN="$screen" NUBILO_ZOOM="$zoom" NUBILO_FULLSCREEN="$full"
export XDG_RUNTIME_DIR="$work/runtime"
# The display server's client libraries, which SDL loads and unloads at run time, keep a few
# blocks to the end that the leak checker cannot attribute, and the window is left as it is on
# purpose once the display is gone. Memory errors are still caught here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_INPUT NUBILO_SCREENSHOT NUBILO_PIXEL_FORMAT NUBILO_CLOCK WAYLAND_DISPLAY

trap 'for p in ${pid:-} ${wayland:-}; do kill -KILL "$p" 2>/dev/null || true; done; stop_x_server' EXIT
start_x_server display_loss 1280x1024x24
if [ "$server" = x11 ]; then
  echo "X display $DISPLAY" >"$work/display.txt"
  killed=$x_server
  "$exe" >"$work/output.txt" 2>&1 &
  pid=$!
  find_window --pid "$pid" 20 >/dev/null
else
  weston --backend=x11-backend.so --use-pixman --socket=wl-nubilo --idle-time=0 --width=1024 --height=768 \
    >"$work/weston.log" 2>&1 &
  wayland=$!
  killed=$wayland
  for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/wl-nubilo" ] && break; sleep 0.1; done
  [ -S "$XDG_RUNTIME_DIR/wl-nubilo" ] || { echo "display_loss: weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
  echo "Wayland display wl-nubilo" >"$work/display.txt"
  env -u DISPLAY WAYLAND_DISPLAY=wl-nubilo "$exe" >"$work/output.txt" 2>&1 &
  pid=$!
fi
if [ "$delay" = about ]; then
  # The about box up, as the user closed the window: it is SDL's own, drawn by a helper process.
  close_with_ctrl_q "$(find_window --pid "$pid" 20)"
  about_box_up || { echo "display_loss: no about box after Ctrl+Q" >&2; exit 1; }
else
  sleep "$delay"
fi
kill -0 "$pid" 2>/dev/null || { echo "display_loss: the program ended before the server was killed" >&2; exit 1; }

# User and system time, fields 14 and 15 of /proc/PID/stat (after the name, which is in brackets).
ticks() { local stat; stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1; set -- ${stat##*) }; echo $((${12} + ${13})); }
kill "$killed"
wait "$killed" 2>/dev/null || true
first=$(ticks) || first=""
last=$first
end=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
  now=$(ticks) && last=$now
  sleep 0.05
done
if [ -n "$first" ] && [ -n "$last" ]; then echo $((last - first)) >"$work/cpu.txt"; else echo 0 >"$work/cpu.txt"; fi
if kill -0 "$pid" 2>/dev/null; then
  echo running >"$work/ended.txt"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
else
  status=0
  wait "$pid" || status=$?
  echo "$status" >"$work/ended.txt"
fi
pid=""
