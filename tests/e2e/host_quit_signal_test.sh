#!/usr/bin/env bash
# End to end on a private X desktop: SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl-C) end
# Desktop_Tuvo through the engine, like the menu's quit, with exit code 0 instead of killing it.
#   host_quit_signal_test.sh <Desktop_Tuvo>
set -euo pipefail
host=$1
source "$(dirname "$0")/e2e_script.sh"
e2e_work quit-e2e
e2e_log "Desktop_Tuvo log" "$work/host.log"
DESKTOP_TRAY=0 e2e_desktop_start
export QT_QPA_PLATFORM=xcb

# Bits of SIGHUP (1), SIGINT (2) and SIGTERM (15) in /proc/<pid>/status.
quit_signals_mask=$(((1 << 0) | (1 << 1) | (1 << 14)))
# The host is ready once it catches the three signals and the engine runs (its window shows:
# before, a signal ends the start-up at once).
ready() {
  local caught
  caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null || true)
  [[ -n $caught ]] && (((0x$caught & quit_signals_mask) == quit_signals_mask)) && viewable
}

for signal in TERM INT HUP; do
  # A background job of a script starts with SIGINT ignored; a terminal's Ctrl-C does not.
  env --default-signal=INT,HUP "$host" 2>"$work/host.log" &
  host_pid=$!
  e2e_track "$host_pid" KILL
  wait_until 60 ready "$host_pid" || fail "Desktop_Tuvo did not start catching the quit signals"
  kill -s "$signal" "$host_pid"
  e2e_wait "$host_pid"
  [[ $status == 0 ]] || fail "SIG$signal ended Desktop_Tuvo with exit code $status"
  grep -q "SIG$signal asks the application to quit" "$work/host.log" ||
    fail "SIG$signal did not reach the engine's quit"
done
rm -rf "$work"
echo "PASS"
