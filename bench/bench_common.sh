#!/usr/bin/env bash
# Shell shared by the bench scripts that measure a process on a private desktop. Source it after
# scripts/desktop_session.sh.
#   run_ns PID         the scheduler's run time of all the process's threads so far, ns
#   switches PID       its context switches (voluntary + involuntary, all threads) so far
#   park_pointer       puts the pointer in a corner, where oneko sleeps and the companion is not
#   launch_tuvo_day DIR BIN  starts the release Desktop_Tuvo in the background with a fresh
#                      configuration under DIR, the clock at 10:00 (libfaketime; the monotonic
#                      clock stays real) and its counters going to DIR/stats.txt; $! is its id
#
# The readers use no other program: a sampling loop that forks for every figure would cost the
# machine more than what it measures.

run_ns() {
  local f ns rest total=0
  for f in /proc/"$1"/task/*/schedstat; do
    read -r ns rest 2>/dev/null <"$f" || continue
    total=$((total + ns))
  done
  echo "$total"
}

switches() {
  local f key value rest total=0
  for f in /proc/"$1"/task/*/status; do
    while read -r key value rest; do
      [[ $key == voluntary_ctxt_switches: || $key == nonvoluntary_ctxt_switches: ]] &&
        total=$((total + value))
    done 2>/dev/null <"$f"
  done
  echo "$total"
}

park_pointer() { xdotool mousemove 20 780 2>/dev/null || true; }

FAKETIME_LIB=${FAKETIME_LIB:-$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)}

launch_tuvo_day() {
  local dir=$1 bin=$2
  mkdir -p "$dir/config" "$dir/cache" "$dir/runtime"
  chmod 700 "$dir/runtime"
  env XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" \
    LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@$(date +%F) 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    TUVO_STATS="$dir/stats.txt" "$bin" >"$dir/log.txt" 2>&1 &
}
