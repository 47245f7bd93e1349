# Shared by the window tests that drive the program on a virtual X server; sourced, not run.

# require_x_tools NAME [TOOL:PACKAGE...]: exits 77 (skip) when no virtual X server is installed
# at all; any other missing tool is a failure naming the tool and the Debian package that brings it.
require_x_tools() {
  local name=$1 need
  shift
  command -v Xvfb >/dev/null || exit 77
  for need in xdotool:xdotool xwininfo:x11-utils "$@"; do
    command -v "${need%%:*}" >/dev/null ||
      { echo "$name: ${need%%:*} is missing; install the Debian package ${need#*:}" >&2; exit 1; }
  done
}

# start_x_server NAME: a virtual X server (1024x768, 24 bits) on a display number it chooses
# itself (-displayfd), so runs in parallel never race for one (xvfb-run -a can hand two of them
# the same number); exports DISPLAY. stop_x_server ends it by its pid and removes its folder.
# -noreset: a server resets whenever its last client leaves, and a program connecting just then
# is turned away, so a short-lived probe (xwininfo, xdotool) while the program starts would fail it.
start_x_server() {
  local name=$1 number
  x_folder=$(mktemp -d "${TMPDIR:-/tmp}/nubilo-x.XXXXXX")
  mkfifo "$x_folder/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$x_folder/displayfd" 2>"$x_folder/xvfb.log" &
  x_server=$!
  if ! read -r -t 20 number <"$x_folder/displayfd"; then
    echo "$name: Xvfb did not start: $(tail -n 3 "$x_folder/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

stop_x_server() {
  if [ -n "${x_server:-}" ]; then
    kill "$x_server" 2>/dev/null || true
    wait "$x_server" 2>/dev/null || true
  fi
  [ -z "${x_folder:-}" ] || rm -rf "$x_folder"
  x_server="" x_folder=""
}

# find_window OPTION PATTERN SECONDS: the id of the first visible window whose name (OPTION
# --name) or class name (--classname) matches PATTERN, waiting up to SECONDS; fails, saying so,
# when none came. A search dies of an X error when a window it is looking at goes away meanwhile
# (toolkits make and drop short-lived windows as they start), so it is simply tried again.
find_window() {
  local option=$1 pattern=$2 end=$((SECONDS + $3)) id=""
  while :; do
    id=$(xdotool search --onlyvisible "$option" "$pattern" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.1
  done
  echo "no visible window with $option $pattern within $3 s" >&2
  return 1
}

# about_box_up: true while a window titled as the about box is on the screen.
about_box_up() {
  xwininfo -root -tree 2>/dev/null | grep -q "^ *0x[0-9a-f]* \"Nubilo ver "
}

# close_with_ctrl_q WINDOW X Y: Ctrl+Q with the pointer at (X, Y) of WINDOW, again every two
# seconds (at most five times) until the about box is up: a window that is still settling (full
# screen, a resize) may miss the first press on a loaded machine.
close_with_ctrl_q() {
  local win=$1 x=$2 y=$3 try i
  for try in 1 2 3 4 5; do
    xdotool mousemove --window "$win" "$x" "$y" key ctrl+q 2>/dev/null || true
    for i in $(seq 1 20); do about_box_up && return 0; sleep 0.1; done
  done
  return 0  # dismiss_about_box says what is missing
}

# dismiss_about_box NAME PID OUTPUT: waits for the about box, presses its OK button (centred
# under the text) with the mouse, then waits for the program and returns its exit status.
dismiss_about_box() {
  local name=$1 pid=$2 output=$3 about="" why width height y i
  for i in $(seq 1 100); do
    about=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"Nubilo ver .*/\1/p" | head -n 1)
    [ -n "$about" ] && break
    sleep 0.1
  done
  if [ -z "$about" ]; then
    # The device says so when a dialog could not come up (on X11, usually no core fonts).
    why=$(grep -m 1 "cannot show dialogs" "$output" || true)
    echo "$name: no about box${why:+: $why (the X core fonts come with the Debian package xfonts-base)}" >&2
    kill -KILL "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 0.5
  width=$(xwininfo -id "$about" | sed -n "s/^ *Width: //p")
  height=$(xwininfo -id "$about" | sed -n "s/^ *Height: //p")
  # Swept again while the box is up: on two loaded cores a box that has just come up may not
  # take clicks yet. The end after it (the screenshot, the sanitizer's leak check) can be slow
  # too, so the program gets 30 s in all.
  local deadline=$((SECONDS + 30))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    if about_box_up; then
      for y in $(seq $((height / 2)) 5 $((height - 5))); do
        kill -0 "$pid" 2>/dev/null || break
        xdotool mousemove --window "$about" $((width / 2)) "$y" click 1 2>/dev/null || true
        sleep 0.3
      done
    else
      sleep 0.1
    fi
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: program still running after the about box" >&2
    kill -KILL "$pid"
    return 1
  fi
  wait "$pid"
}
