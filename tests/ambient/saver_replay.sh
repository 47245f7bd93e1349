#!/usr/bin/env bash
# A hack's picture, read off the screen for a replay to match: the program in another program's
# 240 x 180 window (xlogo, black on black) by --window-id, on a private virtual X server; a few
# seconds in, the window is read six times, the hack held still (SIGSTOP) for each reading so no
# frame is caught half sent. Writes WORKDIR/shot1.xwd ... shot6.xwd and "key value" lines to
# WORKDIR/result.txt. Usage: saver_replay.sh NUBILO WORKDIR. Exits 77 without a virtual X server.
set -euo pipefail
exe=$1
work=$2
. "$(cd "$(dirname "$0")/../app" && pwd)/x11_helpers.sh"
require_x_tools saver_replay xwd:x11-apps xlogo:x11-apps
. "$(cd "$(dirname "$0")" && pwd)/saver_session.sh"
saver_session saver_replay "$work"

xlogo -name canvas -title canvas -bg black -fg black -geometry 240x180 >/dev/null 2>&1 &
pids+=($!)
top=$(find_window --name "^canvas\$" 20)
canvas=$(xwininfo -id "$top" -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | head -n 1)
echo "canvas_size $(xwininfo -id "$canvas" | sed -n 's/^ *Width: //p')x$(xwininfo -id "$canvas" | sed -n 's/^ *Height: //p')" >>"$result"

cd "$work/run"
"$exe" --window-id "$canvas" >"$work/hack.txt" 2>&1 &
hack=$!
pids+=("$hack")
sleep 2
for i in 1 2 3 4 5 6; do
  kill -STOP "$hack"
  xwd -id "$canvas" -silent -out "$work/shot$i.xwd" || true
  kill -CONT "$hack"
  sleep 0.4
done
echo "hack_alive $(kill -0 "$hack" 2>/dev/null && echo yes || echo no)" >>"$result"
kill -TERM "$hack" 2>/dev/null || true
wait "$hack" 2>/dev/null || true
