#!/usr/bin/env bash
# The companion on private X desktops that do not blend transparent windows: without a
# compositing manager on a 24-bit screen, and on a 16-bit screen (no visual with alpha) with and
# without one. Around the character and its bubble the desktop shows, never black; nothing of
# the bubble stays behind once it is gone; and on the 24-bit screen the window switches to true
# transparency when a compositing manager starts and back to its shape when it stops.
# Screenshots of every step are kept in the folder given as the third argument.
#   companion_without_compositor_test.sh <Desktop_Tuvo> <x_probe> <screenshot folder>
set -euo pipefail
host=$1 probe=$2 shots=$3
source "$(dirname "$0")/e2e_script.sh"
e2e_work no-compositor-e2e
export TZ=UTC XDG_CONFIG_HOME=$work/config
mkdir -p "$shots"
rm -f "$shots"/*.png
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb DESKTOP_TRAY=0
faketime_lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 | head -n 1)
desktop='#4f7a94'  # the root colour desktop_session.sh sets
ink='#2A2230'      # the bubble's outline and text

e2e_on_failure 'echo "(on the $kind screen)" >&2; import -window root "$shots/$kind-failure.png" 2>/dev/null'
e2e_log "Desktop_Tuvo log" "$work/host.log" 30

# Takes a screenshot into $1; succeeds, noting where the window was in it (wx, wy), when the
# window stood still meanwhile (the companion may walk).
capture_still() {
  local before after
  before=$(window_xy)
  import -window root "$1"
  after=$(window_xy)
  [[ $before == "$after" ]] || return 1
  read -r wx wy <<<"$after"
}
# Takes a screenshot into $1 while the window stands still, as capture_still.
capture() {
  wait_until 20 capture_still "$1" || fail "the window never stood still for a screenshot"
}
shot() {  # keeps a screenshot named $1, its path in `file`
  file="$shots/$kind-$1.png"
  capture "$file"
}
# Pixels of the window's region "WxH+X+Y" (relative to the window) in the last capture $1
# within $4 of the colour $3.
count_near() {
  local w h rx ry
  IFS='x+' read -r w h rx ry <<<"$2"
  convert "$1" -crop "${w}x${h}+$((wx + rx))+$((wy + ry))" +repage -fuzz "$4" -fill black \
    +opaque "$3" -fill white -opaque "$3" -format '%[fx:round(mean*w*h)]' info:
}
# Pixels of the window in the last capture $1 that are black or nearly (the bubble's ink is far
# lighter).
black_pixels() {
  convert "$1" -crop "300x300+$wx+$wy" +repage -colorspace gray -threshold 3% -negate \
    -format '%[fx:round(mean*w*h)]' info:
}
# The bubble's ink above the character, the character's own pixels in its box.
bubble_pixels() { count_near "$1" 300x150+0+0 "$ink" 8%; }
character_pixels() {
  echo $((140 * 140 - $(count_near "$1" 140x140+80+160 "$desktop" 8%)))
}

bubble_is() {  # whether the window shows a bubble ($1 = yes) or none ($1 = no)
  local n
  capture "$work/poll.png"
  n=$(bubble_pixels "$work/poll.png")
  [[ $1 == yes && $n -gt 300 ]] || [[ $1 == no && $n -lt 20 ]]
}
await_bubble() { wait_until "$1" bubble_is "$2"; }  # up to $1 seconds
shape_is() { [[ $("$probe" shape "Desktop Tuvo" 2>/dev/null) == "$1" ]]; }
await_shape() {  # up to 20 s for the window to be "shaped" or "unshaped"
  wait_until 20 shape_is "$1" ||
    fail "the window is not $1 but \"$("$probe" shape "Desktop Tuvo" 2>&1)\""
}

# The window shows the character and the desktop around it, nowhere black: screenshot $1.
expect_no_black() {
  local black
  black=$(black_pixels "$1")
  ((black == 0)) || fail "$black black pixels in the window ($(basename "$1"))"
  (($(character_pixels "$1") > 1500)) || fail "no character in $(basename "$1")"
  # Beside the character's feet, left and right, only the desktop.
  (($(count_near "$1" 50x150+0+150 "$desktop" 8%) == 50 * 150)) ||
    fail "not the desktop left of the character ($(basename "$1"))"
  (($(count_near "$1" 50x150+250+150 "$desktop" 8%) == 50 * 150)) ||
    fail "not the desktop right of the character ($(basename "$1"))"
}

start_desktop() {  # $1: colour depth
  kind="${1}bit"
  DESKTOP_DEPTH=$1 DESKTOP_COMPOSITOR=0 e2e_desktop_start
  : >"$work/host.log"
  # By day the companion greets with a bubble at start.
  LD_PRELOAD="$faketime_lib" FAKETIME="@2026-12-16 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$host" 2>"$work/host.log" &
  host_pid=$!
  e2e_track "$host_pid"
}
stop_desktop() {
  e2e_end "$host_pid"
  desktop_stop
}

# The greeting bubble, then the bubble gone: the desktop around both, and no trace left.
bubble_and_after() {
  await_bubble 40 yes || fail "no greeting bubble"
  shot bubble
  expect_no_black "$file"
  (($(count_near "$file" 300x40+0+0 "$desktop" 8%) == 300 * 40)) ||
    fail "not the desktop above the bubble, along the window's top edge"
  await_bubble 50 no || fail "the greeting did not end"
  shot after-bubble
  expect_no_black "$file"
  (($(count_near "$file" 300x150+0+0 "$desktop" 8%) == 300 * 150)) ||
    fail "the bubble left a trace behind"
}

# 1. A 24-bit screen without a compositing manager; one starts, and stops again.
start_desktop 24
await_line "$work/host.log" "no compositing manager is running; the window shows only what it draws"
await_shape shaped
bubble_and_after
desktop_start_compositor
await_line "$work/host.log" "a compositing manager is running; the window is transparent"
await_shape unshaped
sleep 0.5
shot compositor-started
expect_no_black "$file"
desktop_stop_compositor
await_line "$work/host.log" "no compositing manager is running; the window shows only what it draws" 2
await_shape shaped
sleep 0.5
shot compositor-stopped
expect_no_black "$file"
stop_desktop

# 2. A 16-bit screen: no visual with alpha, so the window stays shaped with a compositing
# manager too.
start_desktop 16
await_line "$work/host.log" "the window has no visual with an alpha channel; it shows only what it draws"
await_shape shaped
bubble_and_after
desktop_start_compositor || fail "the compositing manager did not start"
# A sign that the companion has read its events since the compositing manager came: a move of
# its window after that, which it stores.
read -r mx my < <(window_xy)
xdotool windowmove "$(xdotool search --name '^Desktop Tuvo$' | head -n 1)" $((mx + 10)) "$my"
stored_is() { [[ $(stored_xy "$XDG_CONFIG_HOME/DesktopTuvo/preferences.conf") == "$1 $2" ]]; }
wait_until 10 stored_is $((mx + 10)) "$my" || fail "the companion did not store a move of its window"
await_shape shaped
grep -q "the window is transparent" "$work/host.log" &&
  fail "a compositing manager cannot make a window without alpha transparent"
shot with-compositor
expect_no_black "$file"
stop_desktop
echo "PASS"
