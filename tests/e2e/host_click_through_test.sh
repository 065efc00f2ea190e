#!/usr/bin/env bash
# End to end on a private X desktop: with click-through on and the companion's rectangle set,
# a click inside the rectangle reaches Desktop_Tuvo and a click outside it reaches the window
# below, also after the window moved under a still pointer and after a pointer warp; closing the
# window leaves the process running.
#   host_click_through_test.sh <Desktop_Tuvo> <x_probe> <desktop_session.sh>
set -euo pipefail
host=$1 probe=$2 session=$3
work=$(mktemp -d /tmp/tuvo-host-e2e.XXXXXX)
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
  echo "--- window below" >&2
  cat "$work/below.log" >&2 || true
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
# Counts lines matching $2 in file $1.
count() { grep -c -- "$2" "$1" 2>/dev/null || true; }
# Waits up to 10 s for the $3rd line matching $2 in file $1.
await_count() {
  local i
  for i in $(seq 1 200); do
    (($(count "$1" "$2") >= $3)) && return 0
    sleep 0.05
  done
  fail "no line \"$2\" number $3 in $(basename "$1")"
}

DESKTOP_TRAY=0 source "$session"
DESKTOP_TRAY=0 desktop_start
trap cleanup EXIT

# The window below: larger than the host window, which the host places at (200, 200), 300 × 300.
"$probe" window 0 0 900 700 >"$work/below.log" &
pids+=($!)
await_line "$work/below.log" mapped

"$host" --test-click-through 2>"$work/host.log" &
host_pid=$!
pids+=($host_pid)
await_line "$work/host.log" "overlay test: setInteractiveRect -> success"

# Window (200, 200)-(500, 500); rectangle x 301..399, y 353..500 on the screen. The window's
# input region is the rectangle itself (rows counted from the window's top, the last edge
# included), whatever the pointer does.
await_input() {  # up to 30 s: a busy machine may take its time to map and manage the window
  local i
  for i in $(seq 1 600); do
    [[ $("$probe" input "Desktop Tuvo") == "$1" ]] && return 0
    sleep 0.05
  done
  fail "the host window's input region is not \"$1\" but \"$("$probe" input "Desktop Tuvo")\""
}
await_input "101,153 99x148"

# Moves the pointer to ($1, $2) through XTest, as a mouse does (raw motion), and clicks.
click_at() {
  xdotool mousemove "$(($1 - 1))" "$(($2 - 1))"
  xdotool mousemove_relative 1 1
  sleep 0.1
  xdotool click 1
}

click_at 350 450
await_line "$work/host.log" "overlay test: mouse press at 150,250"
[[ $(count "$work/below.log" "^press") == 0 ]] || fail "the click inside the rectangle went below"

click_at 250 250
await_line "$work/below.log" "press 1 250 250"
[[ $(count "$work/host.log" "mouse press") == 1 ]] || fail "the click outside the rectangle reached the host"

# Back inside: the window takes the click again.
click_at 390 360
await_line "$work/host.log" "overlay test: mouse press at 190,160"
[[ $(count "$work/below.log" "^press") == 1 ]] || fail "the second click inside went below"

# The window moves 100 to the right under the still pointer at (350, 450), which was on the
# rectangle and is now on the empty left part of the window: the click goes below.
click_at 350 450
await_count "$work/host.log" "overlay test: mouse press at 150,250" 2
xdotool windowmove "$(xdotool search --name '^Desktop Tuvo$' | head -n 1)" 300 200
for i in $(seq 1 100); do
  xwininfo -name "Desktop Tuvo" | grep -q "Absolute upper-left X:  300" && break
  sleep 0.05
done
xwininfo -name "Desktop Tuvo" | grep -q "Absolute upper-left X:  300" || fail "the window did not move"
sleep 0.2
xdotool click 1
await_line "$work/below.log" "press 1 350 450"
[[ $(count "$work/host.log" "mouse press") == 3 ]] ||
  fail "after the window moved away, a click beside the character still reached the host"

# A warp (an absolute move) moves the pointer without any raw motion: from outside the window
# straight onto the rectangle, now at x 401..499. The click reaches the host.
click_at 100 100
await_line "$work/below.log" "press 1 100 100"
xdotool mousemove 450 450
sleep 0.2
xdotool click 1
await_count "$work/host.log" "overlay test: mouse press at 150,250" 3
[[ $(count "$work/below.log" "^press") == 3 ]] || fail "the click after a warp went below"

"$probe" close "Desktop Tuvo"
for i in $(seq 1 40); do  # two seconds for the close to have reached the host
  xwininfo -name "Desktop Tuvo" 2>/dev/null | grep -q IsViewable || break
  sleep 0.05
done
xwininfo -name "Desktop Tuvo" 2>/dev/null | grep -q IsViewable && fail "the window did not close"
sleep 0.5
kill -0 "$host_pid" 2>/dev/null || fail "closing the window ended the process"
echo "PASS"
