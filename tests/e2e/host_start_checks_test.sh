#!/usr/bin/env bash
# End to end: how Desktop_Tuvo starts and ends around the desktop it runs on.
# - Without a display it says so in one line and exits 1 (Qt alone would abort).
# - A quit signal that comes while it starts, before Qt runs, ends it with 0, not by the
#   signal's default action.
# - One companion per user and display: a second start says "Desktop Tuvo is already running"
#   and exits 0 while the first keeps running; the first killed with SIGKILL, the next start runs.
#   Without $XDG_RUNTIME_DIR the same holds through a private folder under /tmp.
# - Without a tray, closing the window quits as the tray menu's "Quit" does (saved, exit 0, one
#   log line); with a tray it only hides the window.
#   host_start_checks_test.sh <Desktop_Tuvo> <x_probe>
set -euo pipefail
host=$1 probe=$2
source "$(dirname "$0")/e2e_script.sh"
e2e_work start-e2e
export XDG_CONFIG_HOME=$work/config
e2e_at_exit 'rm -rf "$work"'
# Without a session bus the tray icon can only be an XEmbed icon: none on a desktop without trayer.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
settings=$XDG_CONFIG_HOME/DesktopTuvo/preferences.conf
for log in out stalled early first second third no-runtime-1 no-runtime-2 no-tray tray; do
  e2e_log "$log.log" "$work/$log.log" 30
done
# Waits up to 40 s for process $1 to end; its exit code goes to $status.
await_exit() {
  wait_until 40 not running "$1" || fail "$2 did not end"
  e2e_wait "$1"
}
# Whether process $1 is Desktop_Tuvo and catches SIGTERM now (its bit in SigCgt), read with the
# shell's own builtins: no process per look, so a caller polling it sees the moment early. The
# name first: a background job is this shell's fork until it execs, and this shell catches
# SIGTERM for its exit trap.
catches_term() {
  local key value caught= name=
  { read -r name <"/proc/$1/comm"; } 2>/dev/null
  [[ $name == "${host_name:0:15}" ]] || return 1
  { while read -r key value; do
    if [[ $key == SigCgt: ]]; then caught=$value; fi
  done <"/proc/$1/status"; } 2>/dev/null
  [[ -n $caught ]] && (((0x$caught & (1 << 14)) != 0))
}
host_name=$(basename "$host")
# Whether process $1 shows its window; fails the test when it ended instead.
shows_window() {
  viewable && return 0
  running "$1" || fail "Desktop_Tuvo ended before it showed its window"
  return 1
}
await_viewable() { wait_until 40 shows_window "$1" || fail "the companion's window did not show"; }
# Waits up to 10 s for the companion's window to go.
await_gone() { wait_until 10 not viewable || fail "$1"; }
# Starts Desktop_Tuvo in the background, its log in $work/$1.log; its pid goes to $started.
start_host() {
  local log=$work/$1.log
  shift
  "$host" "$@" 2>"$log" &
  started=$!
  e2e_track "$started" KILL
}

# --- no display ---
status=0
env -u DISPLAY "$host" >"$work/out.log" 2>&1 || status=$?
[[ $status == 1 ]] || fail "without DISPLAY the exit code was $status, not 1"
[[ $(cat "$work/out.log") == "Desktop Tuvo: cannot open the X display: DISPLAY is not set" ]] ||
  fail "without DISPLAY it said: $(cat "$work/out.log")"

# A display number no server has.
bogus=0
for n in $(seq 4242 4300); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { bogus=$n; break; }
done
status=0
DISPLAY=":$bogus" "$host" >"$work/out.log" 2>&1 || status=$?
[[ $status == 1 ]] || fail "with DISPLAY=:$bogus the exit code was $status, not 1"
[[ $(cat "$work/out.log") == "Desktop Tuvo: cannot open the X display \":$bogus\"" ]] ||
  fail "with DISPLAY=:$bogus it said: $(cat "$work/out.log")"

# --- a quit signal while it starts ---
# An X server that takes the connection but never answers (stopped): the host waits in its
# start-up for as long as the test likes. Qt would be killed by the signal there.
numberFile=$work/stalled-display
Xvfb -displayfd 3 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
stalled=$!
e2e_track "$stalled" KILL
wait_until 10 test -s "$numberFile" || fail "the second Xvfb did not start"
kill -STOP "$stalled"
for signal in TERM INT HUP; do
  DISPLAY=":$(tr -d '[:space:]' <"$numberFile")" env --default-signal=INT,HUP \
    "$host" 2>"$work/stalled.log" &
  pid=$!
  e2e_track "$pid" KILL
  # It waits for the X server from early in its start-up on. The signal goes after a while
  # in any case: a host that does not catch it by then is killed by it.
  wait_until 10 catches_term "$pid" || true
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || fail "Desktop_Tuvo ended before the stalled display answered"
  kill -s "$signal" "$pid"
  await_exit "$pid" "Desktop_Tuvo with a stalled display after SIG$signal"
  [[ $status == 0 ]] || fail "SIG$signal while starting ended Desktop_Tuvo with exit code $status"
  grep -q "SIG$signal while starting; quitting" "$work/stalled.log" ||
    fail "SIG$signal while starting was not reported"
done
kill -CONT "$stalled"

DESKTOP_TRAY=0 e2e_desktop_start

# The earliest moment the host catches SIGTERM: right after its exec, at whatever point of its
# start-up it then is.
for round in 1 2 3; do
  env --default-signal=INT,HUP "$host" 2>"$work/early.log" &
  pid=$!
  e2e_track "$pid" KILL
  for i in $(seq 1 20000); do
    catches_term "$pid" && break
  done
  kill -TERM "$pid"
  await_exit "$pid" "Desktop_Tuvo after an early SIGTERM"
  [[ $status == 0 ]] || fail "SIGTERM right after the start ended Desktop_Tuvo with exit code $status"
done

# --- one companion per user and display ---
start_host first
first=$started
await_viewable "$first"
start_host second
await_exit "$started" "the second Desktop_Tuvo"
[[ $status == 0 ]] || fail "the second start ended with exit code $status"
grep -qx "Desktop Tuvo is already running" "$work/second.log" ||
  fail "the second start did not say that the companion is already running"
kill -0 "$first" 2>/dev/null || fail "the first companion ended with the second start"
viewable || fail "the first companion's window went with the second start"

# A crash of the first leaves no lock behind.
kill -KILL "$first"
e2e_wait "$first"
await_gone "the killed companion's window stayed"
start_host third
third=$started
await_viewable "$third"
grep -q "already running" "$work/third.log" && fail "a start after the crash found a companion"
kill -TERM "$third"
await_exit "$third" "the third Desktop_Tuvo"
[[ $status == 0 ]] || fail "the third companion ended with exit code $status"

# Without $XDG_RUNTIME_DIR: a private folder under /tmp, said so, and still one companion.
await_gone "the third companion's window stayed"
env -u XDG_RUNTIME_DIR "$host" 2>"$work/no-runtime-1.log" &
outer=$!
e2e_track "$outer" KILL
await_viewable "$outer"
grep -q "XDG_RUNTIME_DIR is not set; the lock against a second companion is in /tmp/desktop-tuvo-$(id -u)" \
  "$work/no-runtime-1.log" || fail "without XDG_RUNTIME_DIR the host did not say where its lock is"
status=0
env -u XDG_RUNTIME_DIR "$host" 2>"$work/no-runtime-2.log" || status=$?
[[ $status == 0 ]] || fail "a second start without XDG_RUNTIME_DIR ended with exit code $status"
grep -qx "Desktop Tuvo is already running" "$work/no-runtime-2.log" ||
  fail "without XDG_RUNTIME_DIR a second companion started"
"$probe" close "Desktop Tuvo"  # no tray on this desktop: this quits (see below)
await_exit "$outer" "the companion without XDG_RUNTIME_DIR"

# --- closing the window without a tray ---
await_gone "the companion's window without XDG_RUNTIME_DIR stayed"
rm -f "$settings"
start_host no-tray
pid=$started
await_viewable "$pid"
# The move is saved as it happens; with that file gone, only the quit can write it again.
xdotool search --name "^Desktop Tuvo$" windowmove 444 222 >/dev/null
saved_x_444() { grep -q "companion_window_x=double:444" "$settings" 2>/dev/null; }
wait_until 10 saved_x_444 || fail "the move was not saved"
rm "$settings"
"$probe" close "Desktop Tuvo" || fail "no window to close"
await_exit "$pid" "Desktop_Tuvo after its window was closed without a tray"
[[ $status == 0 ]] || fail "closing the window without a tray ended with exit code $status"
[[ $(grep -c "no tray icon is shown to bring it back; quitting" "$work/no-tray.log") == 1 ]] ||
  fail "closing the window without a tray did not say once that it quits"
grep -q "companion_window_x=double:444" "$settings" || fail "the quit did not save the position"
desktop_stop

# --- with a tray, closing only hides ---
e2e_desktop_start
start_host tray
pid=$started
await_viewable "$pid"
# The icon is in the tray once trayer holds a window of the host's.
icon_in_tray() {
  local tray
  tray=$(xdotool search --onlyvisible --class trayer | head -n 1)
  [[ -n $tray ]] && [[ $(xwininfo -children -id "$tray" | grep -c '^ *0x') -gt 0 ]]
}
wait_until 20 icon_in_tray || fail "the companion's icon did not come into the tray"
"$probe" close "Desktop Tuvo" || fail "no window to close"
await_gone "closing the window with a tray did not hide it"
# A close that quits says so before the window goes; none said, the window went by a hide.
grep -q "no tray icon is shown" "$work/tray.log" && fail "with a tray the host said there was none"
kill -0 "$pid" 2>/dev/null || fail "closing the window with a tray ended the companion"
kill -TERM "$pid"
await_exit "$pid" "Desktop_Tuvo with a tray"
[[ $status == 0 ]] || fail "SIGTERM ended the companion with exit code $status"
echo "PASS"
