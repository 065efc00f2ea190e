#!/usr/bin/env bash
# What one frame change costs, step by step, side by side with oneko: the floor programs of
# bench_qt_put_floor (a Qt timer's wake-up; + a put straight to X; + the backing store kept;
# a repaint through Qt instead) and the release Desktop_Tuvo standing by day, each measured
# while oneko runs on the same private desktop (Xvfb with Composite, openbox, xcompmgr; no
# tray). Run by hand; it is no part of the tests.
#
#   bench/desktop_floor.sh [--seconds N] [--rounds N] [--hz N] [--rect WxH] [--only LIST]
#
#   --seconds N  measuring window (default 10); --rounds N windows per subject (default 3)
#   --hz, --rect the floor programs' changes a second and changed rectangle (default 5, 100x98)
#   --only LIST  comma-separated subjects (default wake,put,put-store,update,tuvo)
#                (also `step`: a walk's step, one plain X move a change; run it with --hz 25)
#
# Per window: the subject's CPU (scheduler run time of all threads, % of one core), its
# wake-ups (context switches) a second, its run time per wake-up, and oneko's over the same
# window; for tuvo also its shown-frame changes a second, and a window where it walked or
# painted through Qt is marked and left out of the medians. Last, per subject, the medians of
# the windows and of the CPU ratio to oneko.
set -euo pipefail
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$ROOT"
SECONDS_WINDOW=10
ROUNDS=3
HZ=5
RECT=100x98
ONLY=wake,put,put-store,update,tuvo
while (($#)); do
  case "$1" in
    --seconds) SECONDS_WINDOW=$2; shift ;;
    --rounds) ROUNDS=$2; shift ;;
    --hz) HZ=$2; shift ;;
    --rect) RECT=$2; shift ;;
    --only) ONLY=$2; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "desktop_floor: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
BIN="$ROOT/build/release/bin"
ONEKO=$(command -v oneko || echo /usr/games/oneko)
FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)
for f in "$BIN/Desktop_Tuvo" "$BIN/bench_qt_put_floor" "$ONEKO" "$FAKETIME_LIB"; do
  [[ -x "$f" || -f "$f" ]] || { echo "desktop_floor: missing $f (build the release preset)" >&2; exit 1; }
done
DESKTOP_TRAY=0
export DESKTOP_TRAY
source scripts/desktop_session.sh
source bench/bench_common.sh
desktop_start
RUN=$(mktemp -d)
PID=
ONEKO_PID=
stop() { [[ -n "$1" ]] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
trap 'stop "$PID"; stop "$ONEKO_PID"; desktop_stop; rm -rf "$RUN"' EXIT

"$ONEKO" >/dev/null 2>&1 &
ONEKO_PID=$!

# tuvo's repaints and direct puts so far, "R P" (dumped on SIGUSR1).
changes() {
  local before
  before=$(grep -c counters "$RUN/stats.txt" 2>/dev/null || true)
  kill -USR1 "$PID"
  wait_until 3 test "$(grep -c counters "$RUN/stats.txt")" -gt "$before" >/dev/null
  grep counters "$RUN/stats.txt" | tail -1 | sed 's/.*repaints=\([0-9]*\).*direct_puts=\([0-9]*\).*/\1 \2/'
}
where() { xwininfo -name "Desktop Tuvo" 2>/dev/null | awk '/Absolute upper-left/ {printf "%s,", $4}'; }

RESULTS="$RUN/windows.txt"
: >"$RESULTS"
IFS=, read -r -a SUBJECTS <<<"$ONLY"
for subject in "${SUBJECTS[@]}"; do
  if [[ $subject == tuvo ]]; then
    mkdir -p "$RUN/config" "$RUN/runtime"
    chmod 700 "$RUN/runtime"
    rm -f "$RUN/stats.txt"
    env XDG_CONFIG_HOME="$RUN/config" XDG_RUNTIME_DIR="$RUN/runtime" LD_PRELOAD="$FAKETIME_LIB" \
      FAKETIME="@$(date +%F) 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 TUVO_STATS="$RUN/stats.txt" \
      "$BIN/Desktop_Tuvo" >/dev/null 2>&1 &
  else
    "$BIN/bench_qt_put_floor" "$subject" --hz "$HZ" --rect "$RECT" >/dev/null 2>&1 &
  fi
  PID=$!
  sleep 5
  for ((round = 1; round <= ROUNDS; round++)); do
    still=1 c0="0 0" c1="0 0" p0= p1=
    if [[ $subject == tuvo ]]; then p0=$(where); c0=$(changes); fi
    n0=$(run_ns "$PID") w0=$(switches "$PID") o0=$(run_ns "$ONEKO_PID") ow0=$(switches "$ONEKO_PID")
    sleep "$SECONDS_WINDOW"
    n1=$(run_ns "$PID") w1=$(switches "$PID") o1=$(run_ns "$ONEKO_PID") ow1=$(switches "$ONEKO_PID")
    if [[ $subject == tuvo ]]; then
      p1=$(where)
      c1=$(changes)
      # A walk moves the window; a bubble or a change under it repaints through Qt.
      [[ $p0 == "$p1" && ${c0% *} == "${c1% *}" ]] || still=0
    fi
    read -r r0 d0 <<<"$c0"
    read -r r1 d1 <<<"$c1"
    awk -v subject="$subject" -v s="$SECONDS_WINDOW" -v still=$still -v n=$((n1 - n0)) \
      -v w=$((w1 - w0)) -v o=$((o1 - o0)) -v ow=$((ow1 - ow0)) -v c=$((r1 - r0 + d1 - d0)) \
      -v hz="$HZ" 'BEGIN {
        if (subject != "tuvo") c = hz * s
        printf "%-10s still=%d cpu%%=%.3f wake/s=%.1f chg/s=%.1f us/wake=%.0f us/chg=%.0f oneko_cpu%%=%.3f oneko_us/wake=%.0f ratio=%.2f\n",
          subject, still, n / s / 1e7, w / s, c / s, w ? n / w / 1e3 : 0, c ? n / c / 1e3 : 0,
          o / s / 1e7, ow ? o / ow / 1e3 : 0, o ? n / o : 0 }' | tee -a "$RESULTS"
  done
  stop "$PID"
  PID=
done

echo
echo "medians over the windows (tuvo: only those where it stood, painting nothing through Qt):"
awk '
  function field(line, key,   m) { return match(line, " " key "=[^ ]*") ? substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 2) : "" }
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  field($0, "still") == 1 {
    s = $1; if (!(s in seen)) { seen[s] = 1; order[++k] = s }
    cpu[s] = cpu[s] " " field($0, "cpu%"); ratio[s] = ratio[s] " " field($0, "ratio")
    wake[s] = wake[s] " " field($0, "us/wake"); chg[s] = chg[s] " " field($0, "us/chg")
    r = field($0, "ratio") + 0
    if (!n[s]++ || r < lo[s]) lo[s] = r
    if (n[s] == 1 || r > hi[s]) hi[s] = r
  }
  END {
    for (i = 1; i <= k; i++) {
      s = order[i]
      printf "  %-10s cpu%% %.3f  us/wake %4.0f  us/change %4.0f  x oneko %.2f (%.2f-%.2f)\n", s, median(cpu[s]), median(wake[s]), median(chg[s]), median(ratio[s]), lo[s], hi[s]
    }
  }' "$RESULTS"
