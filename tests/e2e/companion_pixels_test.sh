#!/usr/bin/env bash
# The companion's frame changes on the screen, asleep at night (its frames change slowly), on a
# private X desktop with a compositing manager (frame changes are put straight into the window)
# and without one (the window is shaped and Qt paints every change). At a moment without a frame
# change (the companion's own counters, TUVO_STATS, say so) a screenshot of the window as the
# changes left it is compared with one after the window was painted over behind the companion's
# back and exposed, so that all of it is shown again from Qt's backing store: the two are
# pixel-identical (ImageMagick `compare -metric AE`), no older frame comes back anywhere.
# Screenshots are kept in the folder given as the third argument.
#   companion_pixels_test.sh <Desktop_Tuvo> <x_probe> <screenshot folder>
set -euo pipefail
host=$1 probe=$2 shots=$3
source "$(dirname "$0")/e2e_script.sh"
e2e_work pixels-e2e
export TZ=UTC QT_QPA_PLATFORM=xcb DESKTOP_TRAY=0
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$shots"
rm -f "$shots"/*.png
faketime_lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 | head -n 1)
stats=$work/stats.txt

e2e_on_failure 'import -window root "$shots/$kind-failure.png" 2>/dev/null'
e2e_log "Desktop_Tuvo log" "$work/host.log" 30
e2e_log "counters" "$stats" 6

start_desktop() {  # $1: compositor 1 or 0
  kind=$([[ $1 == 1 ]] && echo composited || echo shaped)
  DESKTOP_COMPOSITOR=$1 e2e_desktop_start
  : >"$work/host.log"
  : >"$stats"
  LD_PRELOAD="$faketime_lib" FAKETIME="@2026-12-16 23:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    TUVO_STATS="$stats" "$host" 2>"$work/host.log" &
  host_pid=$!
  e2e_track "$host_pid"
  wait_until 60 viewable || fail "the companion's window did not show"
  await_line "$stats" "first-frame"
}
stop_desktop() {
  e2e_end "$host_pid"
  desktop_stop
}

# The counters now (SIGUSR1 makes the companion write them): "changes puts", where changes are
# the shown-frame changes so far (repaints through Qt and puts) and puts the puts among them.
counters() {
  local before line
  before=$(count "$stats" "tuvo-stats counters")
  kill -USR1 "$host_pid"
  wait_until 5 has_lines "$stats" "tuvo-stats counters" $((before + 1)) ||
    fail "the companion wrote no counters"
  line=$(grep "tuvo-stats counters" "$stats" | tail -n 1)
  awk '{for (i = 1; i <= NF; i++) {split($i, kv, "="); v[kv[1]] = kv[2]}}
       END {print v["repaints"] + v["direct_puts"], v["direct_puts"]}' <<<"$line"
}

# The window's own pixels (XGetImage of it: with a compositing manager what the companion put or
# flushed, 32 bits with alpha) into $1.
grab() { import -window "$(xwininfo -name "Desktop Tuvo" | awk '/Window id:/ {print $4}')" "$1"; }
magenta_pixels() {  # in image $1
  convert "$1" -alpha off -fuzz 1% -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -format '%[fx:round(mean*w*h)]' info:
}
no_magenta() {
  grab "$work/poll.png"
  (($(magenta_pixels "$work/poll.png") == 0))
}

# Compares the window as the frame changes left it with the window shown again from Qt's backing
# store, at a moment without a frame change. Tries up to 20 times for such a moment.
# $1: whether the changes since the start must have been put (1) or painted through Qt (0).
expect_identical_after_expose() {
  local attempt xy c1 p1 c2 p2 before after differ
  before="$shots/$kind-as-changed.png"
  after="$shots/$kind-after-expose.png"
  for attempt in $(seq 1 20); do
    read -r c1 p1 < <(counters)
    xy=$(window_xy)
    grab "$before"
    "$probe" expose "Desktop Tuvo" || fail "x_probe could not expose the window"
    wait_until 5 no_magenta || fail "the window was not painted again after the expose"
    cp "$work/poll.png" "$after"
    read -r c2 p2 < <(counters)
    [[ $(window_xy) == "$xy" ]] || continue  # it walked
    ((c2 == c1)) || continue                 # a frame changed in between
    (($(magenta_pixels "$before") == 0)) || fail "magenta before the expose"
    if [[ $1 == 1 ]]; then
      ((p1 > 0)) || fail "no frame change was put straight into the window ($c1 changes)"
    else
      ((c1 > 0 && p1 == 0)) || fail "the shaped window took puts ($p1 of $c1 changes)"
    fi
    differ=$(compare -metric AE "$before" "$after" null: 2>&1 || true)
    [[ $differ == 0 ]] ||
      fail "$differ pixels of the window differ after the expose ($kind; see $(basename "$before"), $(basename "$after"))"
    echo "$kind: identical after the expose ($c1 changes, $p1 of them put; attempt $attempt)"
    return 0
  done
  fail "no moment without a frame change in 20 attempts"
}

# Waits until the sleeping companion has changed its frame a few times since $1 changes.
changes_past() {
  local c p
  read -r c p < <(counters)
  ((c >= $1))
}

# 1. With a compositing manager: the window is 32-bit and unshaped, changes are put.
start_desktop 1
wait_until 40 changes_past 4 || fail "the sleeping companion did not change its frame"
expect_identical_after_expose 1
stop_desktop

# 2. Without one: the window is shaped, Qt paints every change.
start_desktop 0
await_line "$work/host.log" "no compositing manager is running; the window shows only what it draws"
wait_until 40 changes_past 4 || fail "the sleeping companion did not change its frame"
expect_identical_after_expose 0
stop_desktop
echo "PASS"
