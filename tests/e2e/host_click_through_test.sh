#!/usr/bin/env bash
# End to end on a private X desktop: with click-through on and the companion's rectangle set,
# a click inside the rectangle reaches the host and a click outside it reaches the window
# below; closing the window leaves the process running. The host is click_through_host, which
# sends App's start-up calls itself and says which rectangle it sent.
#   host_click_through_test.sh <click_through_host> <x_probe> <desktop_session.sh>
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
  echo "--- host log" >&2
  cat "$work/host.log" >&2 || true
  echo "--- window below" >&2
  cat "$work/below.log" >&2 || true
  exit 1
}
has_line() { grep -q -- "$2" "$1" 2>/dev/null; }
# Waits up to 20 s for a line matching $2 in file $1.
await_line() {
  wait_until 20 has_line "$1" "$2" || fail "no line \"$2\" in $(basename "$1")"
}
# Counts lines matching $2 in file $1.
count() { grep -c -- "$2" "$1" 2>/dev/null || true; }

DESKTOP_TRAY=0 source "$session"
DESKTOP_TRAY=0 desktop_start
trap cleanup EXIT

# The window below: larger than the host window, which the host places at (200, 200), 300 × 300.
"$probe" window 0 0 900 700 >"$work/below.log" &
pids+=($!)
await_line "$work/below.log" mapped

"$host" 2>"$work/host.log" &
host_pid=$!
pids+=($host_pid)
await_line "$work/host.log" "overlay test: setInteractiveRect -> success"

# The rectangle the host was sent, in the window's pixels, and the window's place on the screen
# (a busy machine may take its time to map and manage the window).
viewable() { xwininfo -name "Desktop Tuvo" 2>/dev/null | grep -q IsViewable; }
wait_until 30 viewable || fail "the host window did not show"
read -r left top width height < <(sed -n \
  's/^overlay test: interactive rect \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' \
  "$work/host.log") || fail "the host did not say which rectangle it sent"
read -r wx wy < <(xwininfo -name "Desktop Tuvo" |
  awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')

# The pointer must move through XTest: a warp (absolute mousemove) makes no raw motion.
input_is() { [[ $("$probe" input "Desktop Tuvo") == "$1" ]]; }
# Moves the pointer to ($1, $2) in the window, waits for the host to follow it ($3: "empty" or
# "takes input") and clicks.
click_at() {
  xdotool mousemove "$((wx + $1 - 1))" "$((wy + $2 - 1))"
  xdotool mousemove_relative 1 1
  wait_until 30 input_is "$3" || fail "the host window's input region is not \"$3\""
  xdotool click 1
}

# Inside: the middle of the rectangle's lower half.
ix=$((left + width / 2)) iy=$((top + height * 3 / 4))
click_at "$ix" "$iy" "takes input"
await_line "$work/host.log" "overlay test: mouse press at $ix,$iy"
[[ $(count "$work/below.log" "^press") == 0 ]] || fail "the click inside the rectangle went below"

# Outside: above and left of the rectangle, still in the window.
ox=$((left / 2)) oy=$((top / 2))
click_at "$ox" "$oy" empty
await_line "$work/below.log" "press 1 $((wx + ox)) $((wy + oy))"
[[ $(count "$work/host.log" "mouse press") == 1 ]] || fail "the click outside the rectangle reached the host"

# Back inside, near the rectangle's top right corner: the window takes the click again.
cx=$((left + width - 9)) cy=$((top + 7))
click_at "$cx" "$cy" "takes input"
await_line "$work/host.log" "overlay test: mouse press at $cx,$cy"
[[ $(count "$work/below.log" "^press") == 1 ]] || fail "the second click inside went below"

"$probe" close "Desktop Tuvo"
wait_until 2 not viewable || fail "the window did not close"
sleep 0.5
kill -0 "$host_pid" 2>/dev/null || fail "closing the window ended the process"
echo "PASS"
