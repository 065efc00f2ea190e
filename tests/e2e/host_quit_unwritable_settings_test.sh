#!/usr/bin/env bash
# End to end on a private X desktop: with settings that cannot be written (a file where the
# settings folder should be, which stops root too), SIGTERM still ends Desktop_Tuvo through its
# own quit with exit code 0, and the log says why the last save failed.
#   host_quit_unwritable_settings_test.sh <Desktop_Tuvo> <desktop_session.sh>
set -euo pipefail
host=$1 session=$2
work=$(mktemp -d /tmp/tuvo-unwritable-e2e.XXXXXX)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
touch "$work/not-a-folder"
export XDG_CONFIG_HOME=$work/not-a-folder/config

host_pid=
cleanup() {
  if [[ -n $host_pid ]]; then
    kill -KILL "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  desktop_stop
}
fail() {
  echo "FAIL: $*" >&2
  echo "--- Desktop_Tuvo log" >&2
  cat "$work/host.log" >&2 || true
  exit 1
}

DESKTOP_TRAY=0 source "$session"
DESKTOP_TRAY=0 desktop_start
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb

"$host" 2>"$work/host.log" &
host_pid=$!
running() { kill -0 "$1" 2>/dev/null; }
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
status=0
wait "$host_pid" || status=$?
host_pid=
[[ $status == 0 ]] || fail "SIGTERM ended Desktop_Tuvo with exit code $status"
grep -q "Quit: the companion state was not saved: Bad state: Could not save preference .*: Not a directory" \
  "$work/host.log" || fail "the failed save at quit was not logged with its reason"
# The engine ends a quit handler that has not quit after 5 s, and says so: the quit itself must
# have ended the process, not the engine's patience.
if grep -q "the quit handler did not quit within" "$work/host.log"; then
  fail "the quit waited for a save that cannot be made"
fi
rm -rf "$work"
echo "PASS"
