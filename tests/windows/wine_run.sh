#!/usr/bin/env bash
# Runs the Windows program under Wine, in a Wine prefix of its own that is removed afterwards,
# within a time bound; whatever it started is ended by process id, and the prefix's wineserver
# with it. NUBILO_* settings come from the caller's environment.
#   wine_run.sh headless EXE RUN_DIR       one run in RUN_DIR; its output in RUN_DIR/output.txt
#   wine_run.sh window EXE RUN_DIR         the same in a window on a virtual X server: waits for
#                                          the window, notes that it showed (RUN_DIR/window.txt)
#                                          and waits for the run, whose script ends it
#   wine_run.sh icon EXE RUN_DIR           a window run that waits: once its window is up, writes the
#                                          icon the window gives the X server (its _NET_WM_ICON, as
#                                          numbers) to RUN_DIR/icon.txt, then ends the run
#   wine_run.sh help EXE RUN_DIR           nubilo.exe --help; its text in RUN_DIR/output.txt
#   wine_run.sh state EXE RUN_DIR          one headless run with --state-dir and no HOME; what the
#                                          state folder (%LOCALAPPDATA%\Nubilo) holds afterwards
#                                          is copied to RUN_DIR/state
#   wine_run.sh beside EXE RUN_DIR         the same started from the .exe's own folder (the build
#                                          folder: --state-dir keeps the run's files out of it); its
#                                          output in RUN_DIR/output.txt
#   wine_run.sh about EXE RUN_DIR          a window run with nobody's script: clicks the exit button,
#                                          writes the screen where the about box is to
#                                          RUN_DIR/about.xwd once it is up, presses Return on it and
#                                          waits for the run
#   wine_run.sh second EXE RUN_DIR DIR2 DIR3
#                                          starts a first run in RUN_DIR, and once its script has
#                                          written RUN_DIR/started.png a second one in DIR2; then
#                                          ends the first as a crash would (SIGKILL) and starts a
#                                          third in DIR3
# The exit status of each run goes to its folder's exit.txt. Exits 77 when Wine is not installed.
set -euo pipefail
mode=$1
exe=$2
run=$3
second=${4:-}
third=${5:-}
command -v wine >/dev/null || exit 77
[ -f "$exe" ] || { echo "wine_run: $exe is missing: run make windows" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/nubilo-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_RUNTIME_DIR="$WINEPREFIX"
pids=()
arguments=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  # The prefix goes only once its wineserver is gone: a server still writing would leave files
  # behind, and a new prefix given the same inode could reach the dying server.
  wineserver -k 2>/dev/null || true
  timeout 20 wineserver -w 2>/dev/null || true
  [ "$mode" != window ] && [ "$mode" != icon ] && [ "$mode" != about ] || stop_x_server
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
if [ "$mode" = window ] || [ "$mode" = icon ] || [ "$mode" = about ]; then
  . "$here/../app/x11_helpers.sh"
  require_x_tools wine_run
  start_x_server wine_run
fi
# The prefix is made once, before any timed run (Wine's first start sets it up).
timeout 120 wineboot -i >/dev/null 2>&1 || true

# wine_start DIR [FOLDER]: starts the program in DIR (or FOLDER) in the background, its output
# in DIR/output.txt; its pid in $started.
wine_start() {
  (cd "${2:-$1}" && exec wine "$exe" "${arguments[@]}" >"$1/output.txt" 2>&1) &
  started=$!
  pids+=("$started")
}
# wine_wait PID DIR SECONDS: waits for the run within the bound, then records its status.
wine_wait() {
  local pid=$1 dir=$2 bound=$3 i status
  for i in $(seq 1 $((bound * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "wine_run: the run in $dir did not end within ${bound}s" >>"$dir/output.txt"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  status=0
  wait "$pid" || status=$?
  echo "$status" >"$dir/exit.txt"
}

case "$mode" in
  headless)
    export NUBILO_DEVICE=headless
    wine_start "$run"
    wine_wait "$started" "$run" 90 ;;
  help)
    arguments=(--help)
    wine_start "$run"
    wine_wait "$started" "$run" 90 ;;
  state|beside)
    export NUBILO_DEVICE=headless
    arguments=(--state-dir)
    folder=$run
    [ "$mode" = state ] || folder=$(dirname "$exe")
    (unset HOME XDG_STATE_HOME; wine_start "$run" "$folder"; wine_wait "$started" "$run" 90)
    cp -r "$WINEPREFIX"/drive_c/users/*/AppData/Local/Nubilo "$run/state" 2>/dev/null || true ;;
  second)
    export NUBILO_DEVICE=headless
    wine_start "$run"
    first=$started
    for i in $(seq 1 600); do [ -f "$run/started.png" ] && break; kill -0 "$first" || break; sleep 0.1; done
    wine_start "$second"
    wine_wait "$started" "$second" 60
    kill -KILL "$first" 2>/dev/null || true
    wine_wait "$first" "$run" 10
    wine_start "$third"
    wine_wait "$started" "$third" 60 ;;
  window)
    export NUBILO_DEVICE=window
    wine_start "$run"
    pid=$started
    # By the pid Wine gives the window (the process it runs the program in), not by its title.
    win=$(find_window --pid "$pid" 60 || true)
    [ -z "$win" ] || xwininfo -id "$win" | sed -n "s/^ *Map State: *//p" >"$run/window.txt"
    # A scripted run answers its own about box, as the headless one does.
    wine_wait "$pid" "$run" 60 ;;
  icon)
    export NUBILO_DEVICE=window
    wine_start "$run"
    pid=$started
    win=$(find_window --pid "$pid" 60 || true)
    # Wine hands the X server the window's icon as the window is mapped.
    [ -z "$win" ] || xprop -id "$win" -f _NET_WM_ICON 32c _NET_WM_ICON >"$run/icon.txt" 2>&1 || true
    kill -KILL "$pid" 2>/dev/null || true
    wine_wait "$pid" "$run" 10 ;;
  about)
    export NUBILO_DEVICE=window NUBILO_ZOOM=2
    unset NUBILO_INPUT
    wine_start "$run"
    pid=$started
    win=$(find_window --pid "$pid" 60 || true)
    if [ -n "$win" ]; then
      # The exit button: the display's top-right corner, at zoom 2.
      xdotool mousemove --window "$win" 462 12 click 1
      box=""
      for _ in $(seq 1 100); do
        box=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Nubilo ver .*/\1/p' | head -n 1)
        [ -n "$box" ] && [ "$(xwininfo -id "$box" | sed -n 's/^ *Map State: *//p')" = IsViewable ] && break
        box=""
        sleep 0.1
      done
      if [ -n "$box" ]; then
        sleep 1  # drawn
        xwininfo -id "$box" | sed -n 's/^ *Absolute upper-left [XY]: *//p; s/^ *Width: *//p; s/^ *Height: *//p' \
          | tr '\n' ' ' >"$run/about.txt"
        xwd -root -silent -out "$run/about.xwd"
        # No window manager runs: the box is given the keyboard directly.
        xdotool windowfocus --sync "$box" key Return
      fi
    fi
    wine_wait "$pid" "$run" 30 ;;
  *) echo "wine_run: unknown mode $mode" >&2; exit 2 ;;
esac
