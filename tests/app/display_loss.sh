#!/usr/bin/env bash
# The X server killed under a running window: the program must end by itself. Starts a window
# run (no script: a user's run) of SCREEN at ZOOM, in full screen when FULL is 1, waits for its
# window, lets it run DELAY seconds, kills the server by its pid and waits up to 10 s for the
# program. Writes WORKDIR/output.txt (its stdout and stderr), display.txt (the server's display
# name), ended.txt (its exit status, or "running" when it had to be killed) and cpu.txt (the
# clock ticks of CPU it used from the kill on, as /proc read it while it still ran).
# Usage: display_loss.sh NUBILO WORKDIR SCREEN ZOOM FULL DELAY
set -euo pipefail
exe=$1 work=$2 screen=$3 zoom=$4 full=$5 delay=$6
helpers="$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools display_loss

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

trap 'stop_x_server; [ -z "${pid:-}" ] || kill -KILL "$pid" 2>/dev/null || true' EXIT
start_x_server display_loss 1280x1024x24
echo "$DISPLAY" >"$work/display.txt"
"$exe" >"$work/output.txt" 2>&1 &
pid=$!
find_window --pid "$pid" 20 >/dev/null
sleep "$delay"

# User and system time, fields 14 and 15 of /proc/PID/stat (after the name, which is in brackets).
ticks() { local stat; stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1; set -- ${stat##*) }; echo $((${12} + ${13})); }
kill "$x_server"
wait "$x_server" 2>/dev/null || true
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
