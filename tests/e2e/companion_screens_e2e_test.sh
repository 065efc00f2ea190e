#!/usr/bin/env bash
# The companion's window on a private X desktop (Xvfb, openbox, xcompmgr, trayer) whose screen
# changes: a drag keeps the offset at which the character was grabbed, and when the 3840 × 2160
# screen is switched to 1280 × 800 (xrandr) the window, left off the smaller screen by the
# window manager, comes back onto it, and no position off the screen is ever stored.
#   companion_screens_e2e_test.sh <Desktop_Tuvo>
set -euo pipefail
host=$1
source "$(dirname "$0")/e2e_script.sh"
e2e_work screens-e2e
export XDG_CONFIG_HOME=$work/config
e2e_log "Desktop_Tuvo log" "$work/host.log" 40
# Without a session bus Qt's tray icon is an XEmbed icon inside trayer.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
settings=$XDG_CONFIG_HOME/DesktopTuvo/preferences.conf

DESKTOP_SIZE=3840x2160 e2e_desktop_start
# A test that fails mid-drag leaves no button held.
e2e_at_exit "xdotool mouseup 1 2>/dev/null"

# Whether the centre of a window at ($1, $2) lies on the screen of $3 × $4 pixels.
centre_on_screen() {
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" \
    'BEGIN { cx = x + 150; cy = y + 150; exit !(cx >= 0 && cx < w && cy >= 0 && cy < h) }'
}

"$host" 2>"$work/host.log" &
host_pid=$!
e2e_track "$host_pid"
wait_until 60 viewable || fail "the window did not show"
sleep 1

# 1. A drag: the window keeps the offset at which the character was grabbed, all the way.
# The pointer goes to the character's middle through XTest, so that the host sees the motion (a
# bare warp makes no raw motion); should a walk be moving the window meanwhile, again.
for attempt in 1 2 3 4 5; do
  read -r wx wy < <(window_xy)
  px=$((wx + 150)) py=$((wy + 240))
  xdotool mousemove $((px - 1)) $((py - 1))
  xdotool mousemove_relative 1 1
  sleep 0.3
  [[ "$(window_xy)" == "$wx $wy" ]] && break
done
xdotool mousedown 1
sleep 0.2
read -r gx gy < <(window_xy) # a walk that was under way is held by the press
grab_x=$((px - gx)) grab_y=$((py - gy))
# Whether the window keeps the grab offset under the pointer (mx, my: where it is).
grab_kept() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  read -r mx my < <(window_xy)
  ((X - mx == grab_x && Y - my == grab_y))
}
for stage in "halfway" "at the end"; do
  for i in $(seq 1 10); do
    xdotool mousemove_relative -- -10 -5
    sleep 0.03
  done
  # The window follows the pointer within a moment, and to the pixel.
  wait_until 5 grab_kept ||
    fail "$stage: the window is at $mx,$my under the pointer; grabbed at $grab_x,$grab_y"
done
xdotool mouseup 1
# The drag is over once its end is stored.
stored_at_window() { [[ $(stored_xy "$settings") == "$(window_xy)" ]]; }
wait_until 8 stored_at_window || fail "the end of the drag was not stored"

# 2. The window far out on the large screen, then the screen shrinks under it.
id=$(xdotool search --name "Desktop Tuvo" | head -n 1)
xdotool windowmove "$id" 3000 1700
stored_is() { [[ $(stored_xy "$settings") == "$1" ]]; }
wait_until 8 stored_is "3000 1700" ||
  fail "the moved window's position was not stored ($(stored_xy "$settings"))"
xrandr --newmode 1280x800 0 1280 1280 1280 1280 800 800 800 800
xrandr --addmode screen 1280x800
xrandr --output screen --mode 1280x800 --fb 1280x800
[[ $(xdpyinfo | awk '/dimensions:/ {print $2}') == 1280x800 ]] || fail "xrandr did not shrink the screen"
back=0
for i in $(seq 1 50); do
  sleep 0.1
  read -r x y < <(stored_xy "$settings")
  [[ $x == 3000 && $y == 1700 ]] || centre_on_screen "$x" "$y" 1280 800 ||
    fail "stored a position off the screen: $x,$y"
  read -r nx ny < <(window_xy)
  if ((back == 0)) && centre_on_screen "$nx" "$ny" 1280 800; then back=$i; fi
  ((back > 0 && i >= back + 10)) && break
done
((back > 0)) || fail "the window stayed off the shrunken screen at $nx,$ny"
((nx >= 0 && ny >= 0 && nx + 300 <= 1280 && ny + 300 <= 800)) ||
  fail "the window is not wholly on the shrunken screen ($nx,$ny)"

# 3. Quit (SIGTERM quits as the menu does): the stored position is the window's, on the screen.
kill -s TERM "$host_pid"
e2e_wait "$host_pid"
((status == 0)) || fail "quit ended with exit code $status"
read -r x y < <(stored_xy "$settings")
awk -v a="$x" -v b="$nx" -v c="$y" -v d="$ny" \
  'BEGIN { exit !(a - b < 1 && b - a < 1 && c - d < 1 && d - c < 1) }' ||
  fail "stored position ($x, $y) is not the window's ($nx, $ny)"
rm -rf "$work"
echo "PASS"
