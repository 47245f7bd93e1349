#!/usr/bin/env bash
# The Windows screen saver under Wine on a private virtual X server, in a Wine prefix of its own
# that is removed afterwards: nubilo.scr /c (the settings box, answered with Return), /s (full
# screen, ended by moving the mouse: a move of a pixel or two is not enough; by a key; by a
# click) and
# /p HWND in a window made for the test (preview_host.exe), beside a control that paints such a
# child with plain GDI (preview_control.exe). Each run is bounded; what was started is ended by
# process id. Writes "key value" lines to WORKDIR/result.txt, the screens read as .xwd files.
# Usage: screensaver_wine.sh NUBILO.SCR PREVIEW_HOST.EXE PREVIEW_CONTROL.EXE WORKDIR.
# Exits 77 without Wine or Xvfb.
set -euo pipefail
scr=$1
host=$2
control=$3
work=$4
command -v wine >/dev/null || exit 77
[ -f "$scr" ] || { echo "screensaver_wine: $scr is missing: run make windows" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../app/x11_helpers.sh"
require_x_tools screensaver_wine xwd:x11-apps
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/nubilo-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_RUNTIME_DIR="$WINEPREFIX"
unset NUBILO_DEVICE NUBILO_INPUT NUBILO_SCREEN NUBILO_CLOCK NUBILO_SCREENSHOT
result="$work/result.txt"
: >"$result"
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
  stop_x_server
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
start_x_server screensaver_wine
timeout 120 wineboot -i >/dev/null 2>&1 || true

# The saver alone in a folder of its own, started from another: neither may gain a file.
mkdir -p "$work/saver" "$work/cwd"
cp "$scr" "$work/saver/nubilo.scr"
saver="$work/saver/nubilo.scr"

# lit_pixels FILE: the pixels of an xwd picture of the 1024 x 768 screen (32 bits each, the
# server's byte order this machine's) whose colour is not black; the padding byte is not looked at.
lit_pixels() {
  tail -c $((1024 * 768 * 4)) "$1" | od -An -v -tu4 -w4 | awk '$1 % 16777216 != 0 { n++ } END { print n + 0 }'
}

# ended_within NAME PID SECONDS: "NAME_exit STATUS" once the run ends, "NAME_exit none" (and
# SIGKILL) when it is still running after SECONDS.
ended_within() {
  local name=$1 pid=$2 bound=$3 i status=0
  for i in $(seq 1 $((bound * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "${name}_exit none" >>"$result"
    return 0
  fi
  wait "$pid" || status=$?
  echo "${name}_exit $status" >>"$result"
}

cd "$work/cwd"
# /c: the settings box.
wine "$saver" /c >"$work/settings.txt" 2>&1 &
pid=$!
pids+=("$pid")
if box=$(find_window --name "^Nubilo screen saver$" 60); then
  echo "settings_box yes" >>"$result"
  sleep 1
  xdotool windowfocus "$box" key Return 2>/dev/null || true
else
  echo "settings_box no" >>"$result"
fi
ended_within settings "$pid" 20

# /s: full screen until the mouse really moves; the pointer is where it starts before the saver.
xdotool mousemove 500 400
wine "$saver" /s >"$work/full.txt" 2>&1 &
pid=$!
pids+=("$pid")
if win=$(find_window --name "^Nubilo$" 60); then
  echo "full_size $(xwininfo -id "$win" | sed -n 's/^ *Width: //p')x$(xwininfo -id "$win" | sed -n 's/^ *Height: //p')" >>"$result"
  # The picture, once it shows (a loaded machine may take a while to start Wine's drawing).
  for i in $(seq 1 30); do
    xwd -root -silent -out "$work/full.xwd" || true
    [ "$(lit_pixels "$work/full.xwd")" -gt 1000 ] && break
    sleep 1
  done
  xdotool mousemove 502 401
  sleep 2
  echo "full_after_nudge $(kill -0 "$pid" 2>/dev/null && echo running || echo ended)" >>"$result"
  xdotool mousemove 600 500
  sleep 0.2
  xdotool mousemove 700 600
else
  echo "full_size none" >>"$result"
fi
ended_within full "$pid" 20
# ... and on a key.
wine "$saver" /s >"$work/full-key.txt" 2>&1 &
pid=$!
pids+=("$pid")
if win=$(find_window --name "^Nubilo$" 60); then
  sleep 2
  # To the saver's window, given the focus (no window manager gives it), again each second
  # while it runs: a window that has just come up may not take keys yet.
  for i in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool windowfocus "$win" key space 2>/dev/null || true
    sleep 1
  done
fi
ended_within full_key "$pid" 20
# ... and on a click, the pointer held still.
wine "$saver" /s >"$work/full-click.txt" 2>&1 &
pid=$!
pids+=("$pid")
if win=$(find_window --name "^Nubilo$" 60); then
  echo "full_click_alive $(kill -0 "$pid" 2>/dev/null && echo yes || echo no)" >>"$result"
  sleep 2
  for i in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool click 1 2>/dev/null || true
    sleep 1
  done
fi
ended_within full_click "$pid" 20

# preview_run NAME PROGRAM: PROGRAM /p HWND in the preview host's window; once its child is
# there and has drawn for two seconds, the screen is read into NAME.xwd and "NAME_child_at X Y"
# (the child's corner on the screen) recorded; then the host's report, each line as NAME_....
preview_run() {
  local name=$1 program=$2 pid i
  wine "$host" "$program" 5000 >"$work/$name.txt" 2>"$work/$name-err.txt" &
  pid=$!
  pids+=("$pid")
  for i in $(seq 1 900); do
    grep -q '^child_at' "$work/$name.txt" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q '^child_at' "$work/$name.txt" 2>/dev/null; then
    sleep 2
    xwd -root -silent -out "$work/$name.xwd" || true
  fi
  ended_within "${name}_host" "$pid" 60
  tr -d '\r' <"$work/$name.txt" | sed "s/^/${name}_/" >>"$result"
}

# The control: a child painted green with plain GDI, first in a window of its own process (the
# screen shows it: the way of reading it works), then in the preview host's window, another
# process's. Under Wine 8 the second does not reach the screen: what a process draws in a child
# of another process's window is not shown there, so the saver's preview cannot be either.
wine "$control" /own >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
if find_window --name "^Control parent$" 60 >/dev/null; then
  sleep 2
  xwd -root -silent -out "$work/control-own.xwd" || true
fi
ended_within control_own "$pid" 30
preview_run control "$(winepath -w "$control")"
# /p HWND: the saver in the preview host's window, which then closes it.
preview_run preview "$(winepath -w "$saver")"

find "$work/cwd" "$work/saver" -mindepth 1 ! -path "$saver" >"$work/files.txt"
echo "files $(wc -l <"$work/files.txt")" >>"$result"
