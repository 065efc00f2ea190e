#!/usr/bin/env bash
# End to end on a private X desktop: the companion never takes the keyboard focus. The window
# the user types in stays the active window (_NET_ACTIVE_WINDOW) when the companion shows and
# after a tap on the character, and receives every key typed after the tap.
#   host_focus_test.sh <Desktop_Tuvo> <x_probe> <desktop_session.sh>
set -euo pipefail
host=$1 probe=$2 session=$3
work=$(mktemp -d /tmp/tuvo-focus-e2e.XXXXXX)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  desktop_stop
}
fail() {
  echo "FAIL: $*" >&2
  echo "--- Desktop_Tuvo log" >&2
  cat "$work/host.log" >&2 || true
  echo "--- window typed in" >&2
  cat "$work/typing.log" >&2 || true
  exit 1
}
# Waits up to 10 s for a line matching $2 in file $1.
await_line() {
  local i
  for i in $(seq 1 200); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no line \"$2\" in $(basename "$1")"
}
# The active window as a decimal id.
active_window() {
  local hex
  hex=$(xprop -root -notype _NET_ACTIVE_WINDOW | awk '{ print $NF }')
  [[ $hex == 0x* ]] && printf '%d\n' "$hex" || echo 0
}
# Fails if, during about a second, the active window is anything but the one typed in ($1 says
# what just happened).
expect_focus_kept() {
  local i
  for i in $(seq 1 20); do
    [[ $(active_window) == "$typing" ]] || fail "$1 took the focus (active window $(active_window))"
    sleep 0.05
  done
}

DESKTOP_TRAY=0 source "$session"
DESKTOP_TRAY=0 desktop_start
trap cleanup EXIT

# The application the user types in, away from the companion's window, and focused.
"$probe" typing >"$work/typing.log" &
pids+=($!)
await_line "$work/typing.log" "^mapped"
typing=$(awk '/^mapped/ { print $2; exit }' "$work/typing.log")
xdotool windowactivate --sync "$typing"
for i in $(seq 1 100); do
  [[ $(active_window) == "$typing" ]] && break
  sleep 0.05
done
[[ $(active_window) == "$typing" ]] || fail "the window to type in did not get the focus"

# The host plays the application's start-up calls: shown at (200, 200), the rectangle at
# x 101..199, y 153..300 of the window.
"$host" --test-click-through 2>"$work/host.log" &
pids+=($!)
await_line "$work/host.log" "overlay test: setInteractiveRect -> success"
expect_focus_kept "showing the companion"

# A tap on the character reaches the companion and leaves the focus where it was.
xdotool mousemove 349 449
xdotool mousemove_relative 1 1
sleep 0.1
xdotool click 1
await_line "$work/host.log" "overlay test: mouse press at 150,250"
expect_focus_kept "a tap on the character"

# What the user types next goes to their window, every key of it.
xdotool type --delay 40 tuvo
await_line "$work/typing.log" "^key o"
[[ $(grep '^key' "$work/typing.log" | tr '\n' ' ') == "key t key u key v key o " ]] ||
  fail "keys typed after the tap went astray"
echo "PASS"
