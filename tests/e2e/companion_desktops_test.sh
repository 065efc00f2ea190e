#!/usr/bin/env bash
# The companion on the desktops people run, one row of a table per desktop: openbox, fluxbox,
# icewm, xfwm4 and i3 (focus following the mouse), with and without a compositing manager, no
# window manager at all, and weston's Xwayland when weston can start here (shown, not required to
# pass: see the table's end). Per desktop:
#   start-0.5s start+0s start+0.3s   the window shows when the companion starts 0.5 s before,
#                                    together with, and 0.3 s after the window manager
#   shown       the window shows, above a window mapped before it
#   click       clicks on the empty part of the window reach the window below
#   drags       six drags in a row each move the window by the drag
#   stored      after each drag the stored position is the window's
#   focus       hovering over and clicking the character leave the focus (the X input focus and
#               _NET_ACTIVE_WINDOW) on a focused xterm
#   keys        keys typed afterwards reach that xterm
#   fullscreen  the window stays above a full-screen window
#   workspace   the window is on the workspace in view after switching
#   sigterm     SIGTERM ends the companion with exit code 0 within 3 s
# The companion's window is found by its process (_NET_WM_PID) and its title; "shown" means
# viewable, and "above" compares the root's children that hold the windows (the frames of
# managed windows, the window itself when nothing manages it).
# It prints a desktop × check table at the end and fails when any cell fails.
#   companion_desktops_test.sh <Desktop_Tuvo> <x_probe>
#   TUVO_DESKTOPS   an extended regular expression: only the rows whose name matches
#                   (e.g. 'openbox|i3', '^none$')
set -euo pipefail
host=$1 probe=$2
source "$(dirname "$0")/e2e_script.sh"
e2e_work desktops-e2e
# Without a session bus and without a tray, the companion is alone on the desktop.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb DESKTOP_TRAY=0
e2e_at_exit "xdotool mouseup 1 2>/dev/null"

# The local time is night: the companion sleeps and does not walk away from under the pointer.
utc_hour=$(date -u +%-H)
export TZ="NIGHT-$(((26 - utc_hour) % 24))"

# --- the table ---
# name              window manager  compositing manager
rows=(
  "openbox           openbox         0"
  "openbox+xcompmgr  openbox         xcompmgr"
  "fluxbox           fluxbox         0"
  "fluxbox+picom     fluxbox         picom"
  "icewm             icewm           0"
  "icewm+xcompmgr    icewm           xcompmgr"
  "xfwm4             xfwm4           0"
  "xfwm4+compositor  xfwm4           1"
  "i3                i3              0"
  "i3+picom          i3              picom"
  "none              none            0"
  "weston            weston          -"
)
checks=(start-0.5s start+0s start+0.3s shown click drags stored focus keys fullscreen workspace
        sigterm)
declare -A cell=()

# note MESSAGE: why a check failed, on stderr, under the row's name.
note() { echo "[$row] $*" >&2; }

# --- the companion ---
# companion_start NAME: starts the companion with settings and a runtime folder of its own
# ($run), its log in $run/host.log.
companion_start() {
  run=$work/$row-$1
  mkdir -p "$run/config"
  mkdir -m 0700 "$run/runtime"
  XDG_CONFIG_HOME=$run/config XDG_RUNTIME_DIR=$run/runtime "$host" 2>"$run/host.log" &
  host_pid=$!
  e2e_track "$host_pid"
  win=
}

# Sets win to the companion's window: its process's window titled "Desktop Tuvo" that is
# 300 × 300.
find_window() {
  local id
  [[ -n $win ]] && return 0
  for id in $(xdotool search --pid "$host_pid" --name '^Desktop Tuvo$' 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Width: 300'; then
      win=$id
      return 0
    fi
  done
  return 1
}
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
shown() { find_window && is_viewable "$win"; }
above() { "$probe" above "$win" "$@" >/dev/null; }
companion_xy() {
  xwininfo -id "$win" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}
window_at() { [[ $(companion_xy) == "$1 $2" ]]; }

# Waits for the companion to say it is ready, then up to 5 s for its window to show.
await_shown() {
  if ! wait_until 60 has_lines "$run/host.log" "TuvoWidget: Ready!" 1 2>/dev/null; then
    note "the companion did not get ready; its log ends:"
    tail -n 5 "$run/host.log" >&2
    return 1
  fi
  wait_until 5 shown 2>/dev/null && return 0
  if find_window; then
    note "the window $win is not viewable ($(xwininfo -id "$win" | awk '/Map State/ {print $3}'))"
  else
    note "the companion has no window"
  fi
  return 1
}

# Ends the companion with SIGTERM: succeeds when it ends with 0 within 3 s; otherwise KILL.
companion_end() {
  kill -s TERM "$host_pid" 2>/dev/null || true
  if ! wait_until 3 not running "$host_pid" 2>/dev/null; then
    note "SIGTERM did not end the companion within 3 s"
    kill -s KILL "$host_pid" 2>/dev/null || true
    e2e_wait "$host_pid"
    return 1
  fi
  e2e_wait "$host_pid"
  ((status == 0)) || note "the companion ended with exit code $status"
  ((status == 0))
}

# --- the desktops ---
# desktop_up WM COMPOSITOR [TIMING HOW]: a private desktop with the companion started HOW
# ("before": 0.5 s before the manager, "together", "after": 0.3 s after it, "later": once the
# manager is ready).
desktop_up() {
  local wm=$1 compositor=$2 how=$3
  if [[ $wm == weston ]]; then
    weston_up || return 1
    companion_start "$how"
    return 0
  fi
  export DESKTOP_WM=$wm DESKTOP_COMPOSITOR=$compositor
  [[ $compositor == xcompmgr ]] && DESKTOP_COMPOSITOR=1
  desktop_start_server || return 1
  case $how in
    before)
      companion_start "$how"
      sleep 0.5
      desktop_start_manager
      ;;
    together)
      desktop_start_manager
      companion_start "$how"
      ;;
    after)
      desktop_start_manager
      sleep 0.3
      companion_start "$how"
      ;;
    *) desktop_start_manager ;;
  esac
  desktop_await_manager || return 1
}
desktop_down() {
  [[ -z ${host_pid:-} ]] || ! running "$host_pid" || companion_end >/dev/null 2>&1 || true
  host_pid=
  if [[ -n ${weston_pid:-} ]]; then
    e2e_end "$weston_pid"
    weston_pid=
  fi
  desktop_stop
}

# weston with its headless backend and Xwayland; DISPLAY is Xwayland's.
weston_up() {
  local log=$work/$row-weston.log
  mkdir -m 0700 -p "$work/weston-runtime"
  XDG_RUNTIME_DIR=$work/weston-runtime weston --backend=headless-backend.so --xwayland \
    --socket="tuvo-$$" --width=1280 --height=800 --idle-time=0 >"$log" 2>&1 &
  weston_pid=$!
  e2e_track "$weston_pid"
  if ! wait_until 30 grep -q 'xserver listening on display' "$log" 2>/dev/null; then
    note "weston gave no X display; its log ends:"
    tail -n 5 "$log" >&2
    return 1
  fi
  export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
  wait_until 30 _desktop_answers && wait_until 20 desktop_has_window_manager
}
weston_usable() {
  command -v weston >/dev/null && command -v Xwayland >/dev/null &&
    [[ -e /usr/lib/x86_64-linux-gnu/weston/headless-backend.so ||
      -n $(find /usr/lib -name headless-backend.so -path '*weston*' 2>/dev/null | head -n 1) ]]
}

# --- the checks of one start ---
# The pointer to ($1, $2) through XTest, as a mouse moves it.
pointer_to() {
  xdotool mousemove "$(($1 - 1))" "$(($2 - 1))"
  xdotool mousemove_relative 1 1
}
# The character's middle (the interactive rectangle is 101,153 98 × 147 in the window).
character_x=150 character_y=226

check_click() {
  local wx wy point ok=0
  read -r wx wy < <(companion_xy)
  for point in "30 30" "270 100"; do
    read -r px py <<<"$point"
    pointer_to $((wx + px)) $((wy + py))
    xdotool click 1
    if ! wait_until 3 grep -q "^press 1 $((wx + px)) $((wy + py))$" "$work/below.log" \
      2>/dev/null; then
      note "a click at ($px, $py) in the window did not reach the window below"
      ok=1
    fi
  done
  return $ok
}

stored_is() { [[ $(stored_xy "$run/config/DesktopTuvo/preferences.conf") == "$1 $2" ]]; }
tremble_until_at() {
  window_at "$1" "$2" && return 0
  xdotool mousemove_relative 1 0
  xdotool mousemove_relative -- -1 0
  return 1
}
# Six drags in a row on the character; sets drags_ok and stored_ok.
run_drags() {
  local i wx wy dx dy step
  drags_ok=0 stored_ok=0
  for i in 1 2 3 4 5 6; do
    read -r wx wy < <(companion_xy)
    if [[ -z $wx ]]; then
      note "drag $i: no window"
      drags_ok=1 stored_ok=1
      return
    fi
    # Towards the middle of the 1280 × 800 screen, so that the window stays wholly on it.
    dx=200 dy=100
    ((wx + 150 < 640)) || dx=-200
    ((wy + 150 < 400)) || dy=-100
    pointer_to $((wx + character_x)) $((wy + character_y))
    xdotool mousedown 1
    # Ten steps as a hand moves, then the pointer stays at the end, trembling by a pixel, until
    # the window is there (a window manager that moves it may take the pointer a moment late
    # and follows from the next motion on).
    for step in 1 2 3 4 5 6 7 8 9 10; do
      xdotool mousemove_relative -- $((dx / 10)) $((dy / 10))
      sleep 0.02
    done
    wait_until 3 tremble_until_at $((wx + dx)) $((wy + dy)) 2>/dev/null || true
    xdotool mouseup 1
    if ! wait_until 3 window_at $((wx + dx)) $((wy + dy)) 2>/dev/null; then
      note "drag $i by ($dx, $dy) from ($wx, $wy): the window is at ($(companion_xy))"
      drags_ok=1
    fi
    read -r wx wy < <(companion_xy)
    if ! wait_until 5 stored_is "$wx" "$wy" 2>/dev/null; then
      note "drag $i: stored ($(stored_xy "$run/config/DesktopTuvo/preferences.conf")), the window at ($wx, $wy)"
      stored_ok=1
    fi
  done
}

# The root's child that holds the focus is the xterm's, and so is _NET_ACTIVE_WINDOW where a
# window manager keeps it.
xterm_focused() {
  [[ $("$probe" focus) == "$typing_top" ]] || return 1
  [[ $wm == none ]] && return 0
  local active
  active=$(xprop -root -notype _NET_ACTIVE_WINDOW 2>/dev/null |
    sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
  [[ $active == 0x* ]] && (($(printf '%d' "$active") == typing))
}
# Watches the focus for about a second after $1.
focus_stays() {
  local i
  for i in $(seq 1 20); do
    if ! xterm_focused; then
      note "$1 took the focus (focus $("$probe" focus), active $(xprop -root -notype \
        _NET_ACTIVE_WINDOW 2>/dev/null))"
      return 1
    fi
    sleep 0.05
  done
}
pointer_on_companion() {
  [[ $("$probe" pointer 2>/dev/null) == "$("$probe" toplevel "$win" 2>/dev/null)" ]]
}
# Sets focus_ok and keys_ok.
run_focus() {
  local wx wy tx=20 ty=20
  focus_ok=1 keys_ok=1
  read -r wx wy < <(companion_xy)
  # The xterm away from the companion.
  ((wx + 150 >= 640)) || tx=860
  ((wy + 150 >= 400)) || ty=600
  : >"$work/$row-typed"
  xterm -geometry "40x6+$tx+$ty" -T "tuvo typing" -e sh -c "cat >'$work/$row-typed'" 2>/dev/null &
  e2e_track $!
  if ! wait_until 20 xdotool search --onlyvisible --name '^tuvo typing$' >/dev/null 2>&1; then
    note "the xterm did not show"
    return
  fi
  typing=$(xdotool search --onlyvisible --name '^tuvo typing$' | head -n 1)
  typing_top=$("$probe" toplevel "$typing")
  if [[ $wm == none ]]; then
    xdotool windowfocus "$typing"
  else
    xdotool windowactivate "$typing"
  fi
  if ! wait_until 5 xterm_focused 2>/dev/null; then
    note "the xterm did not get the focus"
    return
  fi
  focus_ok=0
  pointer_to $((wx + character_x)) $((wy + character_y))
  if ! wait_until 3 pointer_on_companion 2>/dev/null; then
    note "the pointer is not over the companion at its character"
    focus_ok=1
  fi
  focus_stays "hovering over the character" || focus_ok=1
  xdotool click 1
  focus_stays "a click on the character" || focus_ok=1
  xdotool type --delay 30 tuvo
  xdotool key Return
  if wait_until 5 grep -qx tuvo "$work/$row-typed" 2>/dev/null; then
    keys_ok=0
  else
    note "the xterm got \"$(tr '\n' ' ' <"$work/$row-typed")\" of \"tuvo\""
  fi
}

check_fullscreen() {
  local full
  xterm -fullscreen -T "tuvo full screen" -e cat 2>/dev/null &
  e2e_track $!
  if ! wait_until 20 xdotool search --onlyvisible --name '^tuvo full screen$' >/dev/null 2>&1; then
    note "the full-screen xterm did not show"
    return 1
  fi
  full=$(xdotool search --onlyvisible --name '^tuvo full screen$' | head -n 1)
  fullscreen_window=$full
  if wait_until 3 eval 'shown && above "$full"' 2>/dev/null; then return 0; fi
  note "under the full-screen window: $("$probe" above "$win" "$full"; is_viewable "$win" ||
    echo "not viewable")"
  return 1
}

# n/a when the window manager has no second workspace.
check_workspace() {
  if [[ $wm == i3 ]]; then
    i3-msg -q workspace 2 >/dev/null 2>&1 || true
  else
    local count
    count=$(xprop -root -notype _NET_NUMBER_OF_DESKTOPS 2>/dev/null | awk '{ print $NF }')
    [[ $count =~ ^[0-9]+$ ]] && ((count >= 2)) || return 2
    xdotool set_desktop 1
  fi
  # The full-screen xterm, on the first workspace, going away says that the switch is done.
  if ! wait_until 5 not is_viewable "${fullscreen_window:-0}" 2>/dev/null; then
    note "the switch to another workspace did not happen"
    return 1
  fi
  wait_until 3 shown 2>/dev/null && return 0
  note "not on the workspace in view ($(xprop -id "$win" _NET_WM_DESKTOP 2>/dev/null))"
  return 1
}

# --- one row ---
record() {  # record CHECK RESULT (0 PASS, 2 n/a, else FAIL)
  case $2 in
    0) cell[$row,$1]=PASS ;;
    2) cell[$row,$1]=n/a ;;
    *) cell[$row,$1]=FAIL ;;
  esac
}
run_row() {
  local compositor=$3 how result c
  row=$1 wm=$2
  echo "--- $row" >&2
  if [[ $wm == weston ]] && ! weston_usable; then
    echo "[$row] skipped: weston with its headless backend and Xwayland is not installed" >&2
    for c in "${checks[@]}"; do cell[$row,$c]=skip; done
    return
  fi
  # 1. The start against the window manager's.
  for how in before together after; do
    case $how in
      before) c=start-0.5s ;;
      together) c=start+0s ;;
      after) c=start+0.3s ;;
    esac
    if [[ $wm == none || $wm == weston ]] && [[ $how != together ]]; then
      record "$c" 2
      continue
    fi
    result=0
    if desktop_up "$wm" "$compositor" "$how"; then
      await_shown || result=1
    else
      note "the desktop did not start"
      result=1
    fi
    record "$c" "$result"
    desktop_down
  done
  # 2. One start once the desktop is ready, for the other checks.
  if ! desktop_up "$wm" "$compositor" later; then
    note "the desktop did not start"
    for c in "${checks[@]:3}"; do record "$c" 1; done
    desktop_down
    return
  fi
  "$probe" window 0 0 1280 800 >"$work/below.log" &
  e2e_track $!
  wait_until 20 grep -q mapped "$work/below.log" 2>/dev/null || note "the window below did not show"
  below=$(xdotool search --sync --name '^x_probe below$' 2>/dev/null | head -n 1)
  companion_start ready
  result=0
  if await_shown; then
    if ! wait_until 3 above "$below" 2>/dev/null; then
      note "under the window mapped before it"
      result=1
    fi
  else
    result=1
  fi
  record shown "$result"
  if find_window; then
    check_click && record click 0 || record click 1
    run_drags
    record drags "$drags_ok"
    record stored "$stored_ok"
    run_focus
    record focus "$focus_ok"
    record keys "$keys_ok"
    fullscreen_window=
    check_fullscreen && record fullscreen 0 || record fullscreen 1
    result=0
    check_workspace || result=$?
    record workspace "$result"
  else
    for c in click drags stored focus keys fullscreen workspace; do record "$c" 1; done
  fi
  companion_end && record sigterm 0 || record sigterm 1
  host_pid=
  desktop_down
}

names=()
for entry in "${rows[@]}"; do
  read -r name wm compositor <<<"$entry"
  [[ -z ${TUVO_DESKTOPS:-} || $name =~ $TUVO_DESKTOPS ]] || continue
  names+=("$name")
  started=$SECONDS
  run_row "$name" "$wm" "$compositor"
  echo "--- $name took $((SECONDS - started)) s" >&2
done
((${#names[@]})) || fail "no desktop matches \"$TUVO_DESKTOPS\""

# --- the table ---
failed=0
printf '%-18s' desktop
for c in "${checks[@]}"; do printf ' %-11s' "$c"; done
echo
for name in "${names[@]}"; do
  printf '%-18s' "$name"
  for c in "${checks[@]}"; do
    printf ' %-11s' "${cell[$name,$c]:-FAIL}"
    # Under weston the X window's stacking, input and focus are Wayland's, which an X client
    # cannot steer: its row is shown for what it is, and known not to pass.
    [[ ${cell[$name,$c]:-FAIL} != FAIL || $name == weston ]] || failed=1
  done
  echo
done
((failed == 0)) || fail "some desktops failed (logs in $work)"
rm -rf "$work"
echo "PASS"
