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

# start_x_server NAME [SCREEN]: the one way every harness brings up its virtual X server: Xvfb
# with one screen of SCREEN (default 1024x768x24), on a display number it chooses itself
# (-displayfd), so runs in parallel never race for one (xvfb-run -a can hand two of them the same
# number). Returns once the server has written that number, which it does when it takes
# connections; exports DISPLAY, and x_server (its pid) for stop_x_server, which ends it by that
# pid and removes its folder. -noreset: a server resets whenever its last client leaves, and a
# program connecting just then is turned away, so a short-lived probe (xwininfo, xdotool) while
# the program starts would fail it.
start_x_server() {
  local name=$1 screen=${2:-1024x768x24} number
  x_folder=$(mktemp -d "${TMPDIR:-/tmp}/nubilo-x.XXXXXX")
  mkfifo "$x_folder/displayfd"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$x_folder/displayfd" 2>"$x_folder/xvfb.log" &
  x_server=$!
  # A server that dies first closes the pipe, so the read ends at once.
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

# find_window OPTION PATTERN SECONDS: the id of the first visible (mapped) window whose name
# (OPTION --name), class name (--classname) or process (--pid, the _NET_WM_PID SDL and Wine set)
# matches PATTERN, waiting up to SECONDS; fails, saying so, when none came. A search dies of an X
# error when a window it is looking at goes away meanwhile (toolkits make and drop short-lived
# windows as they start), so it is simply tried again.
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

# about_box_id: the id of the about box while it is on the screen (mapped), else nothing. Its title
# is the version line; it belongs to the helper SDL forks, not to the program's pid.
about_box_id() {
  xdotool search --onlyvisible --name "^Nubilo ver " 2>/dev/null | head -n 1 || true
}

about_box_up() { [ -n "$(about_box_id)" ]; }

# press_key WINDOW KEY...: the keys, once, to WINDOW: it is given the input focus first (and the
# pointer is put in it, where keys go with no window manager), so the keys reach it wherever the
# pointer was and whatever had the focus.
press_key() {
  local win=$1
  shift
  timeout 10 xdotool mousemove --window "$win" 5 5 windowfocus --sync "$win" key "$@"
}

# close_with_ctrl_q WINDOW: Ctrl+Q to the program's window, once, then waits up to 10 s for its
# about box to come up (dismiss_about_box says what is missing when it does not).
close_with_ctrl_q() {
  local i
  press_key "$1" ctrl+q || true
  for i in $(seq 1 100); do about_box_up && return 0; sleep 0.1; done
  return 0
}

# dismiss_about_box NAME PID OUTPUT: waits for the about box to be on the screen, answers it with
# Return (its OK is the default button), then waits for the program and returns its exit status.
# The end after the box (the screenshot, the sanitizer's leak check) can be slow on two loaded
# cores, so the program gets 30 s.
dismiss_about_box() {
  local name=$1 pid=$2 output=$3 about="" why i
  for i in $(seq 1 100); do
    about=$(about_box_id)
    [ -n "$about" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$about" ]; then
    # The device says so when a dialog could not come up (on X11, usually no core fonts).
    why=$(grep -m 1 "cannot show dialogs" "$output" || true)
    echo "$name: no about box${why:+: $why (the X core fonts come with the Debian package xfonts-base)}" >&2
    kill -KILL "$pid" 2>/dev/null || true
    return 1
  fi
  press_key "$about" Return || echo "$name: Return could not be given to the about box" >&2
  for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: program still running 30 s after Return on the about box" >&2
    kill -KILL "$pid"
    return 1
  fi
  wait "$pid"
}
