#!/usr/bin/env bash
# End to end on a private X desktop: the companion never takes the keyboard focus. The window
# the user types in stays the active window (_NET_ACTIVE_WINDOW) when the companion shows and
# after a tap on the character, and receives every key typed after the tap.
# The host is click_through_host, which sends App's start-up calls itself and says which
# rectangle it sent.
#   host_focus_test.sh <click_through_host> <x_probe>
set -euo pipefail
host=$1 probe=$2
source "$(dirname "$0")/e2e_script.sh"
e2e_work focus-e2e
e2e_log "host log" "$work/host.log"
e2e_log "window typed in" "$work/typing.log"

# The active window as a decimal id.
active_window() {
  local hex
  hex=$(xprop -root -notype _NET_ACTIVE_WINDOW |
    sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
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

DESKTOP_TRAY=0 e2e_desktop_start

# The application the user types in, away from the companion's window, and focused.
"$probe" typing >"$work/typing.log" &
e2e_track $!
await_line "$work/typing.log" "^mapped"
typing=$(awk '/^mapped/ { print $2; exit }' "$work/typing.log")
xdotool windowactivate --sync "$typing"
focused() { [[ $(active_window) == "$typing" ]]; }
wait_until 5 focused || fail "the window to type in did not get the focus"

# The host plays the application's start-up calls and says which rectangle it sent.
"$host" 2>"$work/host.log" &
e2e_track $!
await_line "$work/host.log" "overlay test: setInteractiveRect -> success"
expect_focus_kept "showing the companion"
read_sent_rect "$work/host.log"
# Up to 30 s: a busy machine may take its time to map and manage the window.
wait_until 30 viewable || fail "the host window did not show"
read -r wx wy < <(window_xy)

# A tap on the character (the middle of the rectangle) reaches the companion and leaves the
# focus where it was.
tx=$((left + width / 2)) ty=$((top + height / 2))
xdotool mousemove $((wx + tx - 1)) $((wy + ty - 1))
xdotool mousemove_relative 1 1
sleep 0.1
xdotool click 1
await_line "$work/host.log" "overlay test: mouse press at $tx,$ty"
expect_focus_kept "a tap on the character"

# What the user types next goes to their window, every key of it.
xdotool type --delay 40 tuvo
await_line "$work/typing.log" "^key o"
[[ $(grep '^key' "$work/typing.log" | tr '\n' ' ') == "key t key u key v key o " ]] ||
  fail "keys typed after the tap went astray"
echo "PASS"
