#!/usr/bin/env bash
# What the end-to-end scripts share, on top of the private desktops of
# scripts/desktop_session.sh (desktop_start, wait_until, not). Source it first thing:
#   e2e_work NAME            makes the work folder $work (/tmp/tuvo-NAME.XXXXXX) with a private
#                            $XDG_RUNTIME_DIR in it; from then on, on exit, the tracked
#                            processes end
#   e2e_desktop_start        desktop_start, which then ends on exit after the tracked processes
#   e2e_track PID [SIGNAL]   ends process PID on exit (SIGNAL, TERM by default; then waits)
#   e2e_wait PID             waits for process PID to end and forgets it; its exit code in $status
#   e2e_end PID              ends process PID now (TERM) and waits for it, as e2e_wait
#   e2e_at_exit 'CMD'        evaluates CMD on exit, before the processes end
#   e2e_log LABEL FILE [N]   a log `fail` shows (its last N lines; all by default)
#   e2e_on_failure 'CMD'     evaluates CMD when a check fails, before the logs show (a screenshot)
#   fail MESSAGE             says FAIL: MESSAGE, shows the logs and ends the script with 1
#   count FILE PATTERN       how many lines of FILE match PATTERN
#   has_lines FILE PATTERN N whether FILE has at least N lines matching PATTERN
#   await_line FILE PATTERN [N]   waits up to 20 s for the Nth line (the first by default) of
#                            FILE matching PATTERN; fails the script when none comes
#   running PID, viewable, window_xy   a process alive; the companion's window shown; "x y" of
#                            its top-left corner on the screen
#   stored_xy FILE           "x y" of the window position stored in the settings FILE, or
#                            nothing before the first save
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/desktop_session.sh"

_e2e_pids=()
_e2e_signals=()
_e2e_logs=()
_e2e_exit_hooks=()
_e2e_failure_hooks=()

e2e_work() {
  work=$(mktemp -d "/tmp/tuvo-$1.XXXXXX")
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  trap _e2e_exit EXIT
}

e2e_desktop_start() {
  desktop_start
  trap _e2e_exit EXIT
}

e2e_track() {
  _e2e_pids+=("$1")
  _e2e_signals+=("${2:-TERM}")
}

e2e_wait() {
  local i pids=() signals=()
  status=0
  wait "$1" || status=$?
  # Forgotten once reaped: on exit no signal must reach a process that has its number by then.
  for i in "${!_e2e_pids[@]}"; do
    [[ ${_e2e_pids[$i]} == "$1" ]] && continue
    pids+=("${_e2e_pids[$i]}")
    signals+=("${_e2e_signals[$i]}")
  done
  _e2e_pids=("${pids[@]}")
  _e2e_signals=("${signals[@]}")
}

e2e_end() {
  kill "$1" 2>/dev/null || true
  e2e_wait "$1"
}

e2e_at_exit() { _e2e_exit_hooks+=("$*"); }
e2e_on_failure() { _e2e_failure_hooks+=("$*"); }
e2e_log() { _e2e_logs+=("$1|$2|${3:-}"); }

_e2e_exit() {
  local hook i pid
  for hook in "${_e2e_exit_hooks[@]}"; do eval "$hook" || true; done
  for ((i = ${#_e2e_pids[@]} - 1; i >= 0; i--)); do
    pid=${_e2e_pids[$i]}
    # A stopped process takes no signal but KILL until it runs again.
    kill -CONT "$pid" 2>/dev/null || true
    kill -s "${_e2e_signals[$i]}" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  _e2e_pids=()
  _e2e_signals=()
  desktop_stop
}

fail() {
  local hook entry label file lines
  echo "FAIL: $*" >&2
  for hook in "${_e2e_failure_hooks[@]}"; do eval "$hook" || true; done
  for entry in "${_e2e_logs[@]}"; do
    IFS='|' read -r label file lines <<<"$entry"
    [[ -e $file ]] || continue
    if [[ -n $lines ]]; then
      echo "--- $label (last $lines lines)" >&2
      tail -n "$lines" "$file" >&2 || true
    else
      echo "--- $label" >&2
      cat "$file" >&2 || true
    fi
  done
  exit 1
}

count() { grep -c -- "$2" "$1" 2>/dev/null || true; }
has_lines() { (($(count "$1" "$2") >= $3)); }
await_line() {
  wait_until 20 has_lines "$1" "$2" "${3:-1}" ||
    fail "no line \"$2\" number ${3:-1} in $(basename "$1")"
}

running() { kill -0 "$1" 2>/dev/null; }
viewable() { xwininfo -name "Desktop Tuvo" 2>/dev/null | grep -q IsViewable; }
window_xy() {
  xwininfo -name "Desktop Tuvo" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# Read in one go: a save replaces the file, and two reads could see one key of each version.
stored_xy() {
  local text x y
  text=$(cat "$1" 2>/dev/null || true)
  x=$(sed -n 's/^companion_window_x=\(double:\)\?\(.*\)/\2/p' <<<"$text")
  y=$(sed -n 's/^companion_window_y=\(double:\)\?\(.*\)/\2/p' <<<"$text")
  [[ -n $x && -n $y ]] && echo "$x $y"
  return 0
}

# Sets left, top, width and height to the interactive rectangle click_through_host says (in its
# log $1) it sent, in the window's pixels.
read_sent_rect() {
  read -r left top width height < <(sed -n \
    's/^overlay test: interactive rect \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' \
    "$1") || fail "the host did not say which rectangle it sent"
}
