#!/usr/bin/env bash
# End to end on a private X desktop: with settings that cannot be written (a file where the
# settings folder should be, which stops root too), SIGTERM still ends Desktop_Tuvo through its
# own quit with exit code 0, and the log says why the last save failed.
#   host_quit_unwritable_settings_test.sh <Desktop_Tuvo>
set -euo pipefail
host=$1
source "$(dirname "$0")/e2e_script.sh"
e2e_work unwritable-e2e
touch "$work/not-a-folder"
export XDG_CONFIG_HOME=$work/not-a-folder/config
e2e_log "Desktop_Tuvo log" "$work/host.log"
DESKTOP_TRAY=0 e2e_desktop_start
export QT_QPA_PLATFORM=xcb

"$host" 2>"$work/host.log" &
host_pid=$!
e2e_track "$host_pid" KILL
# The companion is up, with its quit handler, once its character has started.
started() {
  grep -q "TuvoWidget: Ready!" "$work/host.log" && return 0
  running "$host_pid" || fail "Desktop_Tuvo ended during start-up"
  return 1
}
wait_until 40 started || fail "the companion did not start"
grep -q "could not be read: Not a directory; started with empty preferences" "$work/host.log" ||
  fail "start-up did not say that the settings cannot be read"

kill -TERM "$host_pid"
# Twenty seconds for the quit; whether the quit itself or the engine's patience ended the
# process, the log tells below.
wait_until 20 not running "$host_pid" || fail "SIGTERM did not end Desktop_Tuvo"
e2e_wait "$host_pid"
[[ $status == 0 ]] || fail "SIGTERM ended Desktop_Tuvo with exit code $status"
grep -q "Could not save the companion state to .*: Not a directory" \
  "$work/host.log" || fail "the failed save at quit was not logged with its reason"
# One line with the reason, not an unhandled error with a stack.
if grep -q "Unhandled error" "$work/host.log"; then
  fail "a failed save was reported as an unhandled error"
fi
# The engine ends a quit handler that has not quit after 5 s, and says so: the quit itself must
# have ended the process, not the engine's patience.
if grep -q "the quit handler did not quit within" "$work/host.log"; then
  fail "the quit waited for a save that cannot be made"
fi
rm -rf "$work"
echo "PASS"
