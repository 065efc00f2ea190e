#!/usr/bin/env bash
# System calls and wake-ups per shown-frame change of the release Desktop_Tuvo standing by day,
# on a private virtual desktop (Xvfb with Composite, openbox, xcompmgr; no tray). Run by hand.
#
#   bench/desktop_syscalls.sh [--seconds N] [--warmup N] [--clock HH:MM]
#
# --clock: the time of day the companion sees (default 10:00; 23:00 for the character asleep).
# A window in which the character walked (its window moved) is said so: its calls are a walk's.
#
# Counts the system calls of all threads with `strace -c -f` over the window, the shown-frame
# changes from the companion's own counters (repaints + direct puts, TUVO_STATS, dumped on
# SIGUSR1 at both ends of the window) and the context switches of all threads.
set -euo pipefail
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$ROOT"
SECONDS_WINDOW=30
WARMUP=8
CLOCK=10:00
while (($#)); do
  case "$1" in
    --seconds) SECONDS_WINDOW=$2; shift ;;
    --warmup) WARMUP=$2; shift ;;
    --clock) CLOCK=$2; shift ;;
    *) echo "desktop_syscalls: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
TUVO="$ROOT/build/release/bin/Desktop_Tuvo"
FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)
[[ -x "$TUVO" ]] || { echo "desktop_syscalls: build the release preset first" >&2; exit 1; }
DESKTOP_TRAY=0
export DESKTOP_TRAY
source scripts/desktop_session.sh
desktop_start
RUN=$(mktemp -d)
mkdir -p "$RUN/config" "$RUN/runtime"
chmod 700 "$RUN/runtime"
env XDG_CONFIG_HOME="$RUN/config" XDG_RUNTIME_DIR="$RUN/runtime" LD_PRELOAD="$FAKETIME_LIB" \
  FAKETIME="@$(date +%F) $CLOCK:00" FAKETIME_DONT_FAKE_MONOTONIC=1 TUVO_STATS="$RUN/stats.txt" \
  "$TUVO" >"$RUN/log.txt" 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true; desktop_stop' EXIT
sleep "$WARMUP"
switches() {
  cat /proc/"$PID"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'
}
dump() {
  local before
  before=$(grep -c counters "$RUN/stats.txt" 2>/dev/null || true)
  kill -USR1 "$PID"
  wait_until 3 test "$(grep -c counters "$RUN/stats.txt")" -gt "$before"
  grep counters "$RUN/stats.txt" | tail -1
}
where() { xwininfo -name "Desktop Tuvo" 2>/dev/null | awk '/Absolute upper-left/ {printf "%s ", $4}'; }
c0=$(dump)
p0=$(where)
w0=$(switches)
timeout "$SECONDS_WINDOW" strace -c -f -p "$PID" -o "$RUN/strace.txt" 2>/dev/null || true
w1=$(switches)
p1=$(where)
c1=$(dump)
[[ $p0 == "$p1" ]] || echo "the window moved: the character walked in this window"
field() { sed -n "s/.* $2=\([0-9]*\).*/\1/p" <<<"$1"; }
changes=$(($(field "$c1" repaints) - $(field "$c0" repaints) + $(field "$c1" direct_puts) - $(field "$c0" direct_puts)))
# The total line: % seconds usecs/call calls [errors] total.
calls=$(awk '$NF == "total" {print $4}' "$RUN/strace.txt")
cat "$RUN/strace.txt"
echo "changes=$changes direct_puts=$(($(field "$c1" direct_puts) - $(field "$c0" direct_puts))) syscalls=$calls wakeups=$((w1 - w0))"
awk -v c="$changes" -v s="$calls" -v w="$((w1 - w0))" \
  'BEGIN {if (c > 0) printf "per change: %.2f system calls, %.2f context switches (strace itself adds many)\n", s / c, w / c}'
