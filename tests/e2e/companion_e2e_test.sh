#!/usr/bin/env bash
# The companion as a user meets it, on a private X desktop (Xvfb, openbox, xcompmgr, trayer):
# what it shows at three times of day, the tray menu (hide, show, another character, quit),
# a tap on the character and a click beside it, and a drag that drops it half off the screen.
# Screenshots of every step are kept in the folder given as the third argument.
#   companion_e2e_test.sh <Desktop_Tuvo> <x_probe> <screenshot folder>
set -euo pipefail
host=$1 probe=$2 shots=$3
source "$(dirname "$0")/e2e_script.sh"
e2e_work companion-e2e
export XDG_CONFIG_HOME=$work/config TZ=UTC
mkdir -p "$shots"
rm -f "$shots"/*.png
# Without a session bus Qt's tray icon is an XEmbed icon inside trayer.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
settings=$XDG_CONFIG_HOME/DesktopTuvo/preferences.conf
faketime_lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 | head -n 1)

e2e_on_failure 'import -window root "$shots/failure.png" 2>/dev/null'
e2e_log "Desktop_Tuvo log" "$work/host.log" 40
echo 0 >"$work/step"
shot() {  # keeps a numbered screenshot and prints its path
  local step file
  step=$(($(cat "$work/step") + 1))
  echo "$step" >"$work/step"
  file=$(printf '%s/%02d-%s.png' "$shots" "$step" "$1")
  import -window root "$file"
  echo "$file"
}

e2e_desktop_start

# The window below the companion: the whole screen, white.
"$probe" window 0 0 1280 800 >"$work/below.log" &
e2e_track $!
wait_until 10 grep -q mapped "$work/below.log" || fail "the window below did not show"

# --- helpers on the companion's window ---
await_viewable() { wait_until 60 viewable || fail "the companion's window did not show"; }
await_hidden() { wait_until 20 not viewable || fail "the companion's window did not hide"; }
# Pixels of the region "WxH+X+Y" in image $1 within 8 % of the colour $3.
count_near() {
  convert "$1" -crop "$2" +repage -fuzz 8% -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:round(mean*w*h)]' info:
}
bubble_pixels() {  # the bubble's ink (outline and text) above the character's box, in $1
  local x y
  read -r x y < <(window_xy)
  count_near "$1" "300x86+$x+$y" '#2A2230'
}
character_pixels() {  # the character's box, in screenshot $1
  local x y
  read -r x y < <(window_xy)
  count_near "$1" "140x210+$((x + 80))+$((y + 90))" '#FFFFFF' | awk '{ print 140 * 210 - $1 }'
}
# Whether the screen shows a speech bubble ($1 = yes) or none ($1 = no).
bubble_is() {
  local n
  import -window root "$work/poll.png"
  n=$(bubble_pixels "$work/poll.png")
  [[ $1 == yes && $n -gt 300 ]] || [[ $1 == no && $n -lt 50 ]]
}
# Waits up to $1 seconds for a speech bubble ($2 = yes) or for none ($2 = no).
await_bubble() { wait_until "$1" bubble_is "$2"; }

# Moves the pointer to ($1, $2) through XTest (a bare warp makes no raw motion, and the host
# follows raw motion to let the pointer through or take it).
point_at() {
  xdotool mousemove "$(($1 - 1))" "$(($2 - 1))"
  xdotool mousemove_relative 1 1
  sleep 0.25
}

character_shown() {
  import -window root "$work/poll.png"
  [[ $(character_pixels "$work/poll.png") -gt 1500 ]]
}
# Waits up to 45 s for the character to be painted (a sanitizer build on a busy machine is slow).
await_character() { wait_until 45 character_shown || fail "no character on the screen $1"; }

start_at() {  # local time "HH:MM"
  : >"$work/host.log"
  # libfaketime preloaded straight into the host (the faketime wrapper would stand between the
  # test and the host's pid and exit code); the monotonic clock stays real.
  LD_PRELOAD="$faketime_lib" FAKETIME="@2026-12-16 $1:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$host" 2>"$work/host.log" &
  host_pid=$!
  e2e_track "$host_pid"
  await_viewable
}
stop_host() {
  e2e_end "$host_pid"
  await_hidden
}

# --- the tray icon and its menu, driven from the keyboard once open ---
# Whether the companion shows a popup menu: a window of its own on the root, not the
# companion's, that the window manager does not manage (its tray icon is inside the tray).
menu_open() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$host_pid" --class Desktop_Tuvo 2>/dev/null); do
    [[ $(xprop -id "$id" WM_NAME 2>/dev/null) == *'"Desktop Tuvo"'* ]] && continue
    xwininfo -id "$id" -tree 2>/dev/null | grep -q 'Parent window id: .*(the root window)' &&
      xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
  done
  return 1
}
# Sets tray to the tray's window once it shows with an icon in it.
tray_with_icon() {
  for tray in $(xdotool search --onlyvisible --class trayer 2>/dev/null); do
    [[ $(xwininfo -children -id "$tray" 2>/dev/null | grep -c '^ *0x') -gt 0 ]] && return 0
  done
  return 1
}
tray_menu() {  # $@: the keys that pick an entry once the menu is open
  local tray
  wait_until 20 tray_with_icon || fail "no tray icon on the desktop"
  wait_until 10 not menu_open || fail "the tray menu stayed open"
  xdotool mousemove --window "$tray" 12 12
  xdotool click 1
  wait_until 10 menu_open || fail "a click on the tray icon opened no menu"
  # The menu reads the keys once it holds the keyboard.
  wait_until 10 "$probe" keyboard-grabbed || fail "the tray menu did not take the keyboard"
  xdotool key "$@"
}

# 1. By day the companion greets in a bubble.
start_at 10:00
await_character "by day"
await_bubble 20 yes || fail "no greeting bubble by day"
shot day-greeting >/dev/null

# 2. A tap on the character: a happy reaction with a greeting. First wait out the intro.
await_bubble 40 no || fail "the intro line did not end"
read -r wx wy < <(window_xy)
point_at $((wx + 150)) $((wy + 240))
xdotool click 1
await_bubble 15 yes || fail "a tap on the character brought no greeting"
shot tapped >/dev/null

# 3. A click beside the character reaches the window below.
point_at $((wx + 30)) $((wy + 280))
xdotool click 1
wait_until 5 grep -q "^press 1 $((wx + 30)) $((wy + 280))" "$work/below.log" ||
  fail "a click beside the character did not reach the window below"

# 4. Dragging the character moves the window; dropped half off the screen it slides back.
read -r wx wy < <(window_xy)
point_at $((wx + 150)) $((wy + 240))
xdotool mousedown 1
for i in $(seq 1 20); do
  xdotool mousemove_relative -- -$(((wx + 150) / 20)) 0
  sleep 0.03
done
xdotool mousemove 0 $((wy + 240))
sleep 0.3
xdotool mouseup 1
on_screen_again() {
  local x y
  read -r x y < <(window_xy)
  ((x >= -80))
}
# The slide starts 200 ms after the release; the checks below say what went wrong.
wait_until 5 on_screen_again || true
sleep 0.3
read -r nx ny < <(window_xy)
shot dropped-and-slid-back >/dev/null
((nx < wx - 200)) || fail "the drag did not move the window ($wx -> $nx)"
((nx >= -80)) || fail "the window did not slide back on screen (x $nx)"

# 5. Tray menu: hide, then show again.
tray_menu Down Return
await_hidden
shot hidden >/dev/null
tray_menu Down Return
await_viewable
shot shown-again >/dev/null

# 6. Another character from the menu changes the picture.
await_character "shown again"
before=$(shot before-switch)
read -r x y < <(window_xy)
convert "$before" -crop "140x210+$((x + 80))+$((y + 90))" +repage "$work/before.png"
tray_menu Down Down Down Return  # "Fennu": the companion starts as Mirul
# The choice is stored before the new character shows.
stored_character() { grep -qxE 'companion_character_type=(string:)?fennu' "$settings" 2>/dev/null; }
wait_until 10 stored_character || fail "choosing another character was not stored"
# How many pixels of the character's box differ from before the switch.
changed_pixels() {
  local x y
  import -window root "$work/poll.png"
  read -r x y < <(window_xy)
  convert "$work/poll.png" -crop "140x210+$((x + 80))+$((y + 90))" +repage "$work/after.png"
  changed=$(compare -metric AE -fuzz 5% "$work/before.png" "$work/after.png" null: 2>&1 || true)
  [[ $changed =~ ^[0-9]+ && ${BASH_REMATCH[0]} -gt 3000 ]]
}
wait_until 10 changed_pixels || fail "choosing another character did not change the picture ($changed)"
shot after-switch >/dev/null

# 7. Quit: exit code 0, and the stored position is the window's.
read -r qx qy < <(window_xy)
tray_menu Down Down Down Down Down Return
wait_until 10 not running "$host_pid" || fail "quit did not end the companion"
e2e_wait "$host_pid"
((status == 0)) || fail "quit ended with exit code $status"
read -r stored_x stored_y < <(stored_xy "$settings")
awk -v a="$stored_x" -v b="$qx" -v c="$stored_y" -v d="$qy" \
  'BEGIN { exit !(a - b < 1 && b - a < 1 && c - d < 1 && d - c < 1) }' ||
  fail "stored position ($stored_x, $stored_y) is not the window's ($qx, $qy)"

# 8. In the evening it yawns with a tired line; at night it sleeps without a bubble.
start_at 21:00
await_character "in the evening"
await_bubble 20 yes || fail "no tired line in the evening"
shot evening-yawn >/dev/null
stop_host
start_at 23:00
await_character "at night"
sleep 2
file=$(shot night-asleep)
[[ $(bubble_pixels "$file") -lt 50 ]] || fail "a bubble at night"
stop_host
echo "PASS"
