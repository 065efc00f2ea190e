#!/usr/bin/env bash
# End to end on a private X desktop: with click-through on and the companion's rectangle set,
# a click inside the rectangle reaches the host and a click outside it reaches the window
# below, also after the window moved under a still pointer and after a pointer warp; closing the
# window leaves the process running. The host is click_through_host, which sends App's start-up
# calls itself and says which rectangle it sent.
#   host_click_through_test.sh <click_through_host> <x_probe>
set -euo pipefail
host=$1 probe=$2
source "$(dirname "$0")/e2e_script.sh"
e2e_work host-e2e
e2e_log "host log" "$work/host.log"
e2e_log "window below" "$work/below.log"
DESKTOP_TRAY=0 e2e_desktop_start

# The window below: larger than the host window, which the host places at (200, 200), 300 × 300.
"$probe" window 0 0 900 700 >"$work/below.log" &
e2e_track $!
await_line "$work/below.log" mapped

"$host" 2>"$work/host.log" &
host_pid=$!
e2e_track $host_pid
await_line "$work/host.log" "overlay test: setInteractiveRect -> success"

# The rectangle the host was sent, in the window's pixels.
read_sent_rect "$work/host.log"

# The window's input region is the rectangle itself (rows counted from the window's top, the
# last edge included), whatever the pointer does. Up to 30 s: a busy machine may take its time
# to map and manage the window.
input_is() { [[ $("$probe" input "Desktop Tuvo") == "$1" ]]; }
region="$left,$top $((width + 1))x$((height + 1))"
wait_until 30 input_is "$region" ||
  fail "the host window's input region is not \"$region\" but \"$("$probe" input "Desktop Tuvo")\""

read -r wx wy < <(window_xy)

# Moves the pointer to ($1, $2) through XTest, as a mouse does (raw motion), and clicks.
click_at() {
  xdotool mousemove "$(($1 - 1))" "$(($2 - 1))"
  xdotool mousemove_relative 1 1
  sleep 0.1
  xdotool click 1
}

# Inside: the middle of the rectangle's lower half, in the window's pixels.
ix=$((left + width / 2)) iy=$((top + height * 3 / 4))
click_at $((wx + ix)) $((wy + iy))
await_line "$work/host.log" "overlay test: mouse press at $ix,$iy"
[[ $(count "$work/below.log" "^press") == 0 ]] || fail "the click inside the rectangle went below"

# Outside: above and left of the rectangle, still in the window.
ox=$((left / 2)) oy=$((top / 2))
click_at $((wx + ox)) $((wy + oy))
await_line "$work/below.log" "press 1 $((wx + ox)) $((wy + oy))"
[[ $(count "$work/host.log" "mouse press") == 1 ]] || fail "the click outside the rectangle reached the host"

# Back inside, near the rectangle's top right corner: the window takes the click again.
cx=$((left + width - 9)) cy=$((top + 7))
click_at $((wx + cx)) $((wy + cy))
await_line "$work/host.log" "overlay test: mouse press at $cx,$cy"
[[ $(count "$work/below.log" "^press") == 1 ]] || fail "the second click inside went below"

# The window moves one rectangle's width to the right under the still pointer, which was on
# the rectangle's middle and is now on the empty left part of the window: the click goes below.
click_at $((wx + ix)) $((wy + iy))
await_line "$work/host.log" "overlay test: mouse press at $ix,$iy" 2
nx=$((wx + width))
xdotool windowmove "$(xdotool search --name '^Desktop Tuvo$' | head -n 1)" "$nx" "$wy"
window_at() { [[ $(window_xy) == "$1 $2" ]]; }
wait_until 5 window_at "$nx" "$wy" || fail "the window did not move"
sleep 0.2
xdotool click 1
await_line "$work/below.log" "press 1 $((wx + ix)) $((wy + iy))"
[[ $(count "$work/host.log" "mouse press") == 3 ]] ||
  fail "after the window moved away, a click beside the character still reached the host"

# A warp (an absolute move) moves the pointer without any raw motion: from outside the window
# straight onto the rectangle's middle in its new place. The click reaches the host.
click_at $((wx / 2)) $((wy / 2))
await_line "$work/below.log" "press 1 $((wx / 2)) $((wy / 2))"
xdotool mousemove $((nx + ix)) $((wy + iy))
sleep 0.2
xdotool click 1
await_line "$work/host.log" "overlay test: mouse press at $ix,$iy" 3
[[ $(count "$work/below.log" "^press") == 3 ]] || fail "the click after a warp went below"

"$probe" close "Desktop Tuvo"
wait_until 2 not viewable || fail "the window did not close"
sleep 0.5
kill -0 "$host_pid" 2>/dev/null || fail "closing the window ended the process"
echo "PASS"
