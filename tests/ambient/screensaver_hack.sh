#!/usr/bin/env bash
# The program as an XScreenSaver hack on a private virtual X server: on the root window, in the
# window XSCREENSAVER_WINDOW names and in a window of another program (xlogo) named by
# --window-id, all three beside an open Nubilo. Writes "key value" lines to WORKDIR/result.txt
# and the pictures as .xwd files there. Usage: screensaver_hack.sh NUBILO WORKDIR
# Exits 77 when no virtual X server is installed at all.
set -euo pipefail
exe=$1
work=$2
helpers="$(cd "$(dirname "$0")/../app" && pwd)/x11_helpers.sh"
. "$helpers"
require_x_tools screensaver_hack xwd:x11-apps xlogo:x11-apps

. "$(cd "$(dirname "$0")" && pwd)/saver_session.sh"
mkdir -p "$work/desktop"
saver_session screensaver_hack "$work"

# other_window NAME GEOMETRY: a window of another program, black on black so only what is drawn
# in it shows: xlogo's drawing window, the one child of its top-level window. Sets $NAME to the
# drawing window, ${NAME}_top to the top-level one and ${NAME}_pid to xlogo's process.
other_window() {
  local title=$1 geometry=$2 top
  xlogo -name "$title" -title "$title" -bg black -fg black -geometry "$geometry" >/dev/null 2>&1 &
  pids+=($!)
  printf -v "${title}_pid" %s "$!"
  top=$(find_window --name "^$title\$" 20)
  printf -v "${title}_top" %s "$top"
  printf -v "$title" %s "$(xwininfo -id "$top" -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | head -n 1)"
}

# ends_by_itself NAME PID SECONDS: "NAME_end self" once the process is gone within SECONDS,
# "NAME_end running" (and SIGKILL) if not.
ends_by_itself() {
  local name=$1 pid=$2 i
  for i in $(seq 1 $(($3 * 10))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; echo "${name}_end self" >>"$result"; return 0; }
    sleep 0.1
  done
  echo "${name}_end running" >>"$result"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# ends_at_once NAME PID: SIGTERM, then "NAME_end term" once the process is gone within 0.5 s,
# "NAME_end late" (and SIGKILL) if not. A gone process is a zombie until waited for.
ends_at_once() {
  local name=$1 pid=$2 i state
  kill -TERM "$pid"
  for i in $(seq 1 50); do
    state=$(sed -n 's/^[0-9]* ([^)]*) \(.\).*/\1/p' "/proc/$pid/stat" 2>/dev/null || true)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$pid" 2>/dev/null || true
      echo "${name}_end term" >>"$result"
      return 0
    fi
    sleep 0.01
  done
  echo "${name}_end late" >>"$result"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

alive() { kill -0 "$1" 2>/dev/null && echo yes || echo no; }

cd "$work/desktop"
# An open Nubilo, holding the one-instance lock of this user.
NUBILO_DEVICE=window NUBILO_ZOOM=1 "$exe" >"$work/desktop.txt" 2>&1 &
desktop=$!
pids+=("$desktop")
find_window --pid "$desktop" 20 >/dev/null
find "$work/runtime" -mindepth 1 >"$work/desktop-files.txt"

cd "$work/run"
# xscreensaver's way: --root with the window it made in XSCREENSAVER_WINDOW (decimal here).
other_window saver 320x200
XSCREENSAVER_WINDOW=$((saver)) "$exe" --root >"$work/saver.txt" 2>&1 &
by_env=$!
pids+=("$by_env")
# A preview's way, beside it: --window-id in hex.
other_window preview 200x150
"$exe" --window-id "$(printf '0x%x' "$((preview))")" >"$work/preview.txt" 2>&1 &
by_id=$!
pids+=("$by_id")
sleep 3
xwd -id "$saver" -silent -out "$work/saver.xwd"
xwd -id "$preview" -silent -out "$work/preview.xwd"
# The saver's window grows: the picture follows it.
xdotool windowsize "$saver_top" 400 300
sleep 3
xwd -id "$saver" -silent -out "$work/saver-grown.xwd"
echo "desktop_alive $(alive "$desktop")" >>"$result"
echo "saver_alive $(alive "$by_env")" >>"$result"
echo "preview_alive $(alive "$by_id")" >>"$result"
ends_at_once saver "$by_env"
# The preview's window goes (its program ends): nothing is left to draw in, so the hack ends.
kill -TERM "$preview_pid"
ends_by_itself preview "$by_id" 10

# The root window itself.
"$exe" --root >"$work/root.txt" 2>&1 &
on_root=$!
pids+=("$on_root")
sleep 3
xwd -root -silent -out "$work/root.xwd"
echo "root_alive $(alive "$on_root")" >>"$result"
ends_at_once root "$on_root"

kill -TERM "$desktop"
wait "$desktop" 2>/dev/null || true
# Everything the hacks left in their folders, the runtime folder included, but for what the
# open Nubilo made there before they started (its one-instance lock).
find "$work/run" "$work/home" "$work/runtime" -mindepth 1 | grep -vxF -f "$work/desktop-files.txt" >"$work/files.txt" || true
echo "files $(wc -l <"$work/files.txt")" >>"$result"
