#!/usr/bin/env bash
# Whole-program runs of the window as a desktop user meets it, on a private virtual X server
# (Xvfb, 1024x768): alone, with a window manager (openbox), or with a Wayland compositor nested
# on it (weston with its pixman renderer, or sway with wlroots' pixman one, for its idle
# inhibition, which weston 10 lacks; the program then sees only WAYLAND_DISPLAY).
# Usage: desktop_session.sh SERVER CASE NUBILO WORK
#   SERVER  x11 | openbox | weston | sway
#   CASE    signal-dialog   SIGTERM while the about box is up
#           signal-running  SIGTERM while the run draws
#           signals-dialog  SIGTERM then SIGHUP GAP_MS (0, 2, ...) apart while the about box is up
#           dialog-killed   the about box's helper process killed while it is up
#           screen-saver    the server's saver (xset s 2 0) with nothing open, beside the window,
#                           in full screen and after it (SCREEN_SAVER_STATE: the query tool)
#           idle            (sway) the compositor's idleness after 2 s (swayidle), with nothing
#                           open, beside another client (weston-flower), beside the window, in
#                           full screen and after it
#           scripted        NUBILO_INPUT ends the run; its about box answers itself
#           activation      another window takes the focus, then the window is minimised and restored
#           fullscreen      F11, Escape, full screen set by the window manager, F11, Escape
#           size            a display larger than the screen; the default one; desktop/2 left full screen
#           exact           the window's pixels against the run's last frame
#           note-still      F12 in full screen over a frame that stays: the screen with the note
#                           (WORK/note.xwd) and once it has gone (WORK/after.xwd)
#           note-live       the same while the run draws, F12 pressed again while the note is up
#                           (WORK/note2.xwd); the captures in WORK/run
#           note-window     F12 in a window with a title bar: the window while the title says so
#                           (WORK/window.xwd)
#           no-egl          (weston) a Wayland session where no window can be made
# Writes WORK/result.txt ("key value" lines), WORK/output.txt (the program's output) and what
# the case names. Everything it starts it ends by process id. Exits 77 when a server it needs
# is not installed.
set -euo pipefail
server=$1
case_name=$2
exe=$3
work=$4
. "$(cd "$(dirname "$0")" && pwd)/x11_helpers.sh"
cd "$work"
mkdir -p run
result="$work/result.txt"
: >"$result"
say() { echo "$*" >>"$result"; }

command -v Xvfb >/dev/null || exit 77
[ "$server" != openbox ] || command -v openbox >/dev/null || exit 77
[ "$server" != weston ] || command -v weston >/dev/null || exit 77
if [ "$server" = sway ]; then
  for tool in sway swayidle weston-flower; do command -v "$tool" >/dev/null || exit 77; done
fi
for tool in xdotool:xdotool xwininfo:x11-utils xprop:x11-utils xwd:x11-apps wmctrl:wmctrl xmessage:x11-utils; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "desktop_session: ${tool%%:*} is missing; install the Debian package ${tool#*:}" >&2; exit 1; }
done

pids=()
prog=""
sway_runtime=""
cleanup() {
  [ -n "$prog" ] && kill -KILL "$prog" 2>/dev/null || true
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  stop_x_server
  wait 2>/dev/null || true
  [ -z "$sway_runtime" ] || rm -rf "$sway_runtime"
}
trap cleanup EXIT

start_x_server desktop_session
export XDG_RUNTIME_DIR="$work"

if [ "$server" = openbox ]; then
  # Openbox names itself on the root window as soon as it holds the screen, before it has read
  # its theme and fonts (on a first start it builds fontconfig's cache then); a window mapped in
  # between is never managed, and SDL waits for its map for ever. --startup runs once it is all
  # set up, so the program starts only then.
  openbox --sm-disable --startup "touch '$work/wm-ready'" >"$work/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
  [ -e "$work/wm-ready" ] || { echo "desktop_session: openbox did not start" >&2; cat "$work/wm.log" >&2; exit 1; }
elif [ "$server" = weston ]; then
  weston --backend=x11-backend.so --use-pixman --socket=wl-nubilo --idle-time=0 --width=1024 --height=768 \
    >"$work/weston.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -S "$work/wl-nubilo" ] && break; sleep 0.1; done
  [ -S "$work/wl-nubilo" ] || { echo "desktop_session: weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
  sleep 1  # its shell's panel and background
elif [ "$server" = sway ]; then
  # sway refuses to start as root: there it runs as nobody, in a runtime folder that user owns
  # (root's clients reach its socket by path).
  sway_runtime=$(mktemp -d "${TMPDIR:-/tmp}/nubilo-sway.XXXXXX")
  as_user=()
  if [ "$(id -u)" = 0 ]; then
    chown nobody: "$sway_runtime"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  fi
  printf 'xwayland disable\noutput * bg #808080 solid_color\n' >"$sway_runtime/config"
  "${as_user[@]}" env XDG_RUNTIME_DIR="$sway_runtime" HOME="$sway_runtime" WLR_BACKENDS=x11 WLR_RENDERER=pixman \
    WLR_X11_OUTPUTS=1 sway -c "$sway_runtime/config" >"$work/sway.log" 2>&1 &
  pids+=($!)
  # It names its socket itself (wayland-N), in its own folder.
  socket=""
  for _ in $(seq 1 100); do
    socket=$(find "$sway_runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
    [ -n "$socket" ] && break
    sleep 0.1
  done
  [ -n "$socket" ] || { echo "desktop_session: sway did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
fi
# What the program and the other clients are given as WAYLAND_DISPLAY.
wayland=wl-nubilo
[ "$server" != sway ] || wayland=$socket

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset NUBILO_INPUT NUBILO_SCREEN NUBILO_PIXEL_FORMAT NUBILO_CLOCK NUBILO_ZOOM NUBILO_FULLSCREEN NUBILO_RECORD \
  NUBILO_SCREENSHOT SDL_VIDEODRIVER

# start [VAR=value...]: the program in WORK/run with those settings; every child it ever has is
# noted in WORK/helpers.txt while it runs.
start() {
  (
    cd "$work/run"
    export NUBILO_DEVICE=window NUBILO_VERBOSE=1 "$@"  # verbose: the tests read the way it presents
    if [ "$server" = weston ] || [ "$server" = sway ]; then
      exec env -u DISPLAY WAYLAND_DISPLAY="$wayland" "$exe"
    fi
    exec "$exe"
  ) >"$work/output.txt" 2>&1 &
  prog=$!
  : >"$work/helpers.txt"
  (
    while kill -0 "$prog" 2>/dev/null; do
      ps -o pid= --ppid "$prog" 2>/dev/null | tr -d ' ' >>"$work/helpers.txt" || true
      sleep 0.1
    done
  ) &
  pids+=($!)
}

# The program's window (X11 only), by the program's pid: its title is the program's to change.
window() { find_window --pid "$prog" 20; }

# ends SECONDS: waits for the program; says "exit N" or "exit timeout" (then kills it).
ends() {
  local i status
  for i in $(seq 1 $(($1 * 10))); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$prog" 2>/dev/null; then
    say "exit timeout"
    kill -KILL "$prog" 2>/dev/null || true
    wait "$prog" 2>/dev/null || true
  else
    status=0
    wait "$prog" || status=$?
    say "exit $status"
  fi
  prog=""
  # Every helper the run had is gone with it (zombies reaped by whoever adopted them count as gone).
  local left=0 helper
  for helper in $(sort -u "$work/helpers.txt"); do
    if ps -o stat= -p "$helper" 2>/dev/null | grep -qv Z; then left=$((left + 1)); fi
  done
  say "helpers_seen $(sort -u "$work/helpers.txt" | grep -c . || true)"
  say "helpers_left $left"
  grep -q "Nubilo ver" "$work/output.txt" && say "about_text yes" || say "about_text no"
}

about_box() {  # the about box's window id once it is on the screen, waiting up to 10 s; empty when none came
  local i id=""
  for i in $(seq 1 100); do
    id=$(about_box_id)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

# about_boxes_left: the about boxes still on the server once they are gone or 10 s went by. The
# server drops a killed helper's window only when it sees the helper's connection close, which
# on a loaded machine can come well after the program has ended.
about_boxes_left() {
  local end=$((SECONDS + 10)) n
  while :; do
    n=$(xwininfo -root -tree | grep -c '"Nubilo ver' || true)
    [ "$n" -eq 0 ] || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.1
  done
  echo "$n"
}

# full_screen WINDOW yes|no: waits up to 10 s for the window manager's full-screen state to be so.
full_screen() {
  local end=$((SECONDS + 10)) now
  while :; do
    now=no
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && now=yes
    [ "$now" = "$2" ] || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.1
  done
}

geometry() {  # "width height" of the window and "left right top bottom" of its frame
  sleep 0.7
  local w h extents
  w=$(xwininfo -id "$1" | sed -n 's/^ *Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/^ *Height: *//p')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
  say "$2 $w $h ${extents:-0 0 0 0}"
}

# fitted WINDOW KEY: as geometry, once the window with its frame is within the 1024x768 screen
# (or 10 s went by): the program fits it as the window manager's frame becomes known, which on a
# loaded machine can come later than geometry's pause.
fitted() {
  local end=$((SECONDS + 10)) w h extents
  while [ "$SECONDS" -lt "$end" ]; do
    w=$(xwininfo -id "$1" | sed -n 's/^ *Width: *//p')
    h=$(xwininfo -id "$1" | sed -n 's/^ *Height: *//p')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    set -- "$1" "$2" ${extents:-0 0 0 0}
    [ $((w + $3 + $4)) -le 1024 ] && [ $((h + $5 + $6)) -le 768 ] && break
    sleep 0.2
  done
  geometry "$1" "$2"
}

case "$case_name" in
  signal-dialog)
    start
    win=$(window)
    if [ "$server" = openbox ]; then xdotool windowactivate --sync "$win" key ctrl+q; else press_key "$win" ctrl+q; fi
    box=$(about_box)
    [ -n "$box" ] && say "about_box_up yes" || say "about_box_up no"
    # The box's helper is noted now, as the signal may end it before the watch comes round.
    ps -o pid= --ppid "$prog" 2>/dev/null | tr -d ' ' >>"$work/helpers.txt" || true
    kill -TERM "$prog"
    ends 10
    say "about_box_after $(about_boxes_left)"
    ;;
  signals-dialog)
    # A close signal and a second one right after it: the second ends the program at once,
    # before it could end its dialog, and the dialog must go with it.
    start
    if [ "$server" = weston ]; then
      # weston gives the new window the keyboard; the box is zenity, a child of the program.
      up() { ps -o comm= --ppid "$prog" 2>/dev/null | grep -qx zenity; }
      for _ in $(seq 1 100); do grep -q "presenting" "$work/output.txt" && break; sleep 0.1; done
      for _ in 1 2 3 4 5; do
        xdotool key ctrl+q
        for _ in $(seq 1 30); do up && break 2; sleep 0.1; done
      done
    else
      up() { about_box_up; }
      win=$(window)
      close_with_ctrl_q "$win" 20 20
    fi
    up && say "about_box_up yes" || say "about_box_up no"
    sleep 0.5
    gap=$(printf '%d.%03d' $((GAP_MS / 1000)) $((GAP_MS % 1000)))
    if [ "$GAP_MS" -eq 0 ]; then kill -TERM "$prog"; kill -HUP "$prog"; else kill -TERM "$prog"; sleep "$gap"; kill -HUP "$prog"; fi
    ends 10
    [ "$server" = weston ] || say "about_box_after $(about_boxes_left)"
    ;;
  dialog-killed)
    # Someone else ends the box (SIGKILL to its process): the run goes on to its end, and the
    # one line on stderr gives this box's reason.
    start
    win=$(window)
    close_with_ctrl_q "$win" 20 20
    about_box_up && say "about_box_up yes" || say "about_box_up no"
    for helper in $(ps -o pid= --ppid "$prog"); do kill -KILL "$helper"; done
    ends 10
    say "reason $(sed -n 's/^nubilo: cannot show dialogs in a window (\(.*\)); they follow here$/\1/p' "$work/output.txt")"
    ;;
  idle)
    # The compositor's idleness after 2 s without input, as swayidle sees it: a file while idle.
    WAYLAND_DISPLAY="$wayland" swayidle -w timeout 2 "touch '$work/idle'" resume "rm -f '$work/idle'" \
      >"$work/swayidle.log" 2>&1 &
    pids+=($!)
    # idle_within SECONDS: input first (which ends idleness), then "idle" as soon as the
    # compositor is idle again, "awake" if it is not by then.
    idle_within() {
      local end=$((SECONDS + $1)) i
      for i in 1 2 3; do xdotool mousemove $((100 + 40 * i)) 300; sleep 0.2; done
      for _ in $(seq 1 25); do [ -e "$work/idle" ] || break; sleep 0.2; done
      while [ "$SECONDS" -lt "$end" ]; do
        [ -e "$work/idle" ] && { echo idle; return; }
        sleep 0.2
      done
      echo awake
    }
    # The controls: idle with nothing open, and beside a plain client that asks for nothing.
    sleep 1
    say "nothing_open $(idle_within 6)"
    WAYLAND_DISPLAY="$wayland" weston-flower >"$work/other.log" 2>&1 &
    other=$!
    pids+=($other)
    sleep 1
    say "other_client $(idle_within 6)"
    kill "$other" 2>/dev/null || true
    start NUBILO_ZOOM=1
    for _ in $(seq 1 100); do grep -q "presenting" "$work/output.txt" && break; sleep 0.1; done
    sleep 1
    say "window $(idle_within 6)"
    xdotool key F11
    sleep 1
    say "full_screen $(idle_within 6)"
    xdotool key Escape
    sleep 1
    say "after_full_screen $(idle_within 6)"
    kill -TERM "$prog"
    ends 10
    ;;
  screen-saver)
    # saver_within SECONDS: "on" as soon as the server's saver starts, "off" if it has not by then.
    saver_within() {
      local end=$((SECONDS + $1))
      while [ "$SECONDS" -lt "$end" ]; do
        [ "$("$SCREEN_SAVER_STATE" | cut -d' ' -f1)" = on ] && { echo on; return; }
        sleep 0.2
      done
      echo off
    }
    [ -x "${SCREEN_SAVER_STATE:-}" ] ||
      { echo "desktop_session: the screen-saver query tool is missing; install the Debian package libxss-dev" >&2; exit 1; }
    command -v xset >/dev/null ||
      { echo "desktop_session: xset is missing; install the Debian package x11-xserver-utils" >&2; exit 1; }
    xset s 2 0
    # The control: with nothing open the server's saver starts after its 2 s.
    xdotool mousemove 5 5
    say "nothing_open $(saver_within 6)"
    start NUBILO_ZOOM=1
    win=$(window)
    xdotool windowactivate --sync "$win"
    say "window $(saver_within 6)"
    xdotool windowactivate --sync "$win" key F11
    say "full_screen $(saver_within 6)"
    xdotool windowactivate --sync "$win" key Escape
    say "after_full_screen $(saver_within 6)"
    kill -TERM "$prog"
    ends 10
    ;;
  signal-running)
    start
    if [ "$server" = weston ]; then sleep 3; else window >/dev/null; fi
    kill -TERM "$prog"
    ends 10
    ;;
  scripted)
    printf 'wait 30\nclose\n' >"$work/script.txt"
    start NUBILO_INPUT="$work/script.txt"
    ends 20
    ;;
  activation)
    start NUBILO_RECORD="$work/session.txt"
    win=$(window)
    xmessage -name other -geometry 200x100+0+0 "another window" &
    other=$!
    pids+=($other)
    otherwin=$(find_window --classname "^other$" 20)
    xdotool windowactivate --sync "$otherwin"
    # Time for a wrong deactivation on the lost focus to show in the recording.
    sleep 1
    say "focus_elsewhere $([ "$(xdotool getwindowfocus)" != "$win" ] && echo yes || echo no)"
    # recorded N LINE: waits up to 10 s for the recording's Nth line starting with activate to be LINE.
    recorded() {
      local i
      for i in $(seq 1 100); do
        [ "$(grep "^activate" "$work/session.txt" 2>/dev/null | sed -n "$1p")" = "$2" ] && return 0
        sleep 0.1
      done
    }
    xdotool windowminimize --sync "$win"
    recorded 1 "activate 0"
    xdotool windowactivate --sync "$win"
    recorded 2 "activate 1"
    kill "$other" 2>/dev/null || true
    kill -TERM "$prog"
    ends 10
    ;;
  fullscreen)
    start NUBILO_ZOOM=1 NUBILO_RECORD="$work/session.txt"
    win=$(window)
    xdotool windowactivate --sync "$win"
    geometry "$win" window
    xdotool key F11
    geometry "$win" f11
    xdotool key Escape
    geometry "$win" escape
    wmctrl -i -r "$win" -b add,fullscreen
    geometry "$win" manager
    xdotool windowactivate --sync "$win" key F11
    geometry "$win" f11_after_manager
    xdotool key Escape
    sleep 0.5
    kill -TERM "$prog"
    ends 10
    ;;
  size)
    start NUBILO_SCREEN=1200x900 NUBILO_ZOOM=1
    win=$(window)
    fitted "$win" large
    kill -TERM "$prog"
    ends 10
    start
    win=$(window)
    say "min_hint $(xprop -id "$win" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')"
    kill -TERM "$prog"
    ends 10
    start NUBILO_SCREEN=desktop/2 NUBILO_FULLSCREEN=1
    win=$(window)
    # The window is mapped before the program makes it full screen, and the window manager
    # takes it out some time after F11: a full-screen window fits the screen too, so its size
    # is read only once it has been in full screen and left it.
    full_screen "$win" yes
    xdotool windowactivate --sync "$win" key F11
    full_screen "$win" no
    fitted "$win" left_full_screen
    kill -TERM "$prog"
    ends 10
    ;;
  exact)
    # Drawn on, then deactivated: the last frame stays in the window and in the frame buffer.
    printf 'wait 40\ndown 60 80\nmove 90 120\nmove 200 300\nwait 10\nup 200 300\nwait 20\nactivate 0\nwait 100000000\n' \
      >"$work/script.txt"
    start NUBILO_ZOOM=2 NUBILO_INPUT="$work/script.txt" NUBILO_SCREENSHOT="$work/last.png" \
      NUBILO_RECORD="$work/session.txt"
    [ "$server" = weston ] || win=$(window)
    # The recording has the script's lines as they are played.
    for _ in $(seq 1 300); do grep -q "^activate 0" "$work/session.txt" 2>/dev/null && break; sleep 0.1; done
    sleep 1
    if [ "$server" = weston ]; then
      # weston draws its pointer over the picture wherever the pointer is: two pictures with the
      # pointer in opposite corners, so every pixel is seen once without it.
      xdotool mousemove 2 765
      sleep 0.5
      xwd -root -silent -out "$work/window.xwd"
      xdotool mousemove 1021 765
      sleep 0.5
      xwd -root -silent -out "$work/window2.xwd"
    else
      xwd -id "$win" -silent -out "$work/window.xwd"
    fi
    kill -TERM "$prog"
    ends 10
    ;;
  note-still|note-live)
    # F12 in full screen. The device draws its note before the title says so and takes it away
    # before the title is as it was, so the title tells when to read the screen. still: drawn
    # on, then deactivated, so the frame stays (and F12 finds no frame buffer to save); live:
    # the run goes on, and F12 is pressed again while the first note is up.
    script='wait 40\ndown 60 80\nmove 90 120\nmove 200 300\nwait 10\nup 200 300\nwait 20\n'
    [ "$case_name" = note-live ] || script="${script}activate 0\n"
    printf "${script}wait 100000000\n" >"$work/script.txt"
    start NUBILO_FULLSCREEN=1 NUBILO_INPUT="$work/script.txt" NUBILO_SCREENSHOT="$work/last.png" \
      NUBILO_RECORD="$work/session.txt"
    win=$(window)
    [ "$case_name" = note-live ] ||
      for _ in $(seq 1 300); do grep -q "^activate 0" "$work/session.txt" 2>/dev/null && break; sleep 0.1; done
    [ "$server" != openbox ] || full_screen "$win" yes
    sleep 1
    title() { xdotool getwindowname "$win" 2>/dev/null || true; }
    noted() { title | grep -q " - $1"; }
    note=saved
    [ "$case_name" = note-live ] || note="capture not saved"
    press_key "$win" F12
    for _ in $(seq 1 50); do noted "$note" && break; sleep 0.1; done
    say "title_note $(noted "$note" && echo yes || echo no)"
    xwd -root -silent -out "$work/note.xwd"
    if [ "$case_name" = note-live ]; then
      for _ in $(seq 1 100); do grep -q "saved to Nubilo_0000.png" "$work/output.txt" && break; sleep 0.1; done
      press_key "$win" F12
      for _ in $(seq 1 50); do noted "saved Nubilo_0001" && break; sleep 0.1; done
      xwd -root -silent -out "$work/note2.xwd"
    fi
    for _ in $(seq 1 100); do noted "$note" || break; sleep 0.1; done
    say "title_after $(noted "$note" && echo note || echo plain)"
    xwd -root -silent -out "$work/after.xwd"
    kill -TERM "$prog"
    ends 10
    ;;
  note-window)
    start NUBILO_ZOOM=2
    win=$(window)
    xdotool windowactivate --sync "$win"
    press_key "$win" F12
    for _ in $(seq 1 50); do xdotool getwindowname "$win" | grep -q " - saved" && break; sleep 0.1; done
    say "title_note $(xdotool getwindowname "$win" | grep -q ' - saved' && echo yes || echo no)"
    sleep 0.5
    xwd -id "$win" -silent -out "$work/window.xwd"
    kill -TERM "$prog"
    ends 10
    ;;
  no-egl)
    # No EGL at all (libglvnd finds no vendor): SDL's Wayland driver opens but makes no window.
    start __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json
    ends 10
    ;;
  *) echo "desktop_session: unknown case $case_name" >&2; exit 2 ;;
esac
