#!/usr/bin/env bash
# What the running companion costs while it walks, side by side with oneko (idle, the pointer
# parked in a corner), on a private virtual desktop (Xvfb with Composite, openbox, xcompmgr; no
# tray). The companion walks on its own, 20-130 s apart; the run lasts long enough to see
# several walks. Run by hand; it is no part of the tests.
#
#   bench/desktop_walk.sh [--minutes N] [--interval S] [--no-build] [--bin DIR] [--out DIR]
#
#   --minutes N   how long the companion is sampled (default 5)
#   --interval S  seconds between samples (default 0.2)
#   --no-build    use the release build as it is
#   --bin DIR     the folder of the Desktop_Tuvo to measure, e.g. a copy of an earlier release
#                 build's bin folder (default build/release/bin; implies --no-build)
#   --out DIR     where the samples and the summary go (default build/release/desktop_walk)
#
# Every sample holds the companion window's position (xwininfo), and the scheduler run time
# (/proc/PID/task/*/schedstat) and context switches (/proc/PID/task/*/status) of the companion
# and of oneko. An interval between two samples is "walking" when the window moved during it,
# "standing" when neither it nor the intervals on either side of it saw a move (the one after a
# walk holds its end: the save, the last frame), else "edge" (counted in neither).
#
# Figures: CPU (% of one core) and wake-ups (context switches) a second of the companion while
# walking and while standing, the walking seconds seen, wake-ups per 40 ms walk step (the walking
# wake-ups a second / 25), oneko's CPU over the whole run and over the walking intervals, and the
# ratio of the companion's walking CPU to oneko's. Per walk (a run of walking intervals of at
# least 2 s) the same, then their medians and ranges.
set -euo pipefail
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$ROOT"
MINUTES=5
INTERVAL=0.2
BUILD=1
BIN="$ROOT/build/release/bin"
OUT="$ROOT/build/release/desktop_walk"
while (($#)); do
  case "$1" in
    --minutes) MINUTES=$2; shift ;;
    --interval) INTERVAL=$2; shift ;;
    --no-build) BUILD=0 ;;
    --bin) BIN=$(readlink -f "$2") BUILD=0; shift ;;
    --out) OUT=$2; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "desktop_walk: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh oneko
if ((BUILD)); then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 3 --target Desktop_Tuvo App >/dev/null
fi
ONEKO=$(command -v oneko || echo /usr/games/oneko)
DESKTOP_TRAY=0
export DESKTOP_TRAY
source scripts/desktop_session.sh
source bench/bench_common.sh
for f in "$BIN/Desktop_Tuvo" "$ONEKO" "$FAKETIME_LIB"; do
  [[ -x "$f" || -f "$f" ]] || { echo "desktop_walk: missing $f" >&2; exit 1; }
done
rm -rf "$OUT"
mkdir -p "$OUT"
desktop_start
PID=
ONEKO_PID=
stop() { [[ -n "$1" ]] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
trap 'stop "$PID"; stop "$ONEKO_PID"; desktop_stop' EXIT

park_pointer
"$ONEKO" >/dev/null 2>&1 &
ONEKO_PID=$!
launch_tuvo_day "$OUT" "$BIN/Desktop_Tuvo"
PID=$!

overlay() { xdotool search --pid "$PID" --name "Desktop Tuvo" 2>/dev/null | head -1; }
shown() { [[ -n "$(overlay)" ]]; }
wait_until 10 shown
WID=$(overlay)
where() { xwininfo -id "$WID" 2>/dev/null | awk '/Absolute upper-left/ {printf "%s,", $4}'; }
# Settle: the first frames, the fonts, the first bubble's layout.
sleep 5

SAMPLES="$OUT/samples.txt"
: >"$SAMPLES"
end=$((${EPOCHREALTIME//[!0-9]/} + MINUTES * 60000000))
echo "desktop_walk: sampling for $MINUTES min (the companion walks 20-130 s apart)" >&2
while ((${EPOCHREALTIME//[!0-9]/} < end)); do
  kill -0 "$PID" 2>/dev/null || { echo "desktop_walk: the companion ended; see $OUT/log.txt" >&2; exit 1; }
  echo "${EPOCHREALTIME//[!0-9]/} $(where) $(run_ns "$PID") $(switches "$PID") $(run_ns "$ONEKO_PID") $(switches "$ONEKO_PID")" >>"$SAMPLES"
  sleep "$INTERVAL"
done

awk '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    if (!n) return 0
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function range(list,   n, a, i, lo, hi) {
    n = split(list, a, " ")
    if (!n) return "-"
    lo = hi = a[1] + 0
    for (i = 2; i <= n; i++) { if (a[i] + 0 < lo) lo = a[i] + 0; if (a[i] + 0 > hi) hi = a[i] + 0 }
    return sprintf("%.2f-%.2f", lo, hi)
  }
  { t[NR] = $1; p[NR] = $2; n[NR] = $3; w[NR] = $4; o[NR] = $5; ow[NR] = $6 }
  END {
    for (i = 1; i < NR; i++) moved[i] = p[i] != p[i + 1]
    for (i = 1; i < NR; i++) {
      dt = (t[i + 1] - t[i]) / 1e6; dn = n[i + 1] - n[i]; dw = w[i + 1] - w[i]; do_ = o[i + 1] - o[i]
      all_t += dt; all_o += do_; all_n += dn
      if (moved[i]) {
        wt += dt; wn += dn; ww += dw; wo += do_
        if (!run) { walks++; run = 1 }
        rt[walks] += dt; rn[walks] += dn; rw[walks] += dw; ro[walks] += do_
      } else {
        run = 0
        if (!(i > 1 && moved[i - 1]) && !(i + 1 < NR && moved[i + 1])) { st += dt; sn += dn; sw += dw }
      }
    }
    printf "sampled %.0f s; walking %.1f s in %d walks, standing %.1f s\n", all_t, wt, walks, st
    if (wt > 0) printf "walking:  cpu%% %.3f  wake/s %.1f  wake/step %.2f  oneko cpu%% %.3f  x oneko %.2f\n", wn / wt / 1e7, ww / wt, ww / wt / 25, wo / wt / 1e7, wo ? wn / wo : 0
    if (st > 0) printf "standing: cpu%% %.3f  wake/s %.1f\n", sn / st / 1e7, sw / st
    printf "oneko over the run: cpu%% %.3f; companion over the run: cpu%% %.3f\n", all_o / all_t / 1e7, all_n / all_t / 1e7
    for (k = 1; k <= walks; k++) {
      if (rt[k] < 2) continue
      printf "  walk %2d: %5.1f s  cpu%% %.3f  wake/s %5.1f  wake/step %.2f  x oneko %.2f\n", k, rt[k], rn[k] / rt[k] / 1e7, rw[k] / rt[k], rw[k] / rt[k] / 25, ro[k] ? rn[k] / ro[k] : 0
      cpus = cpus " " rn[k] / rt[k] / 1e7; steps = steps " " rw[k] / rt[k] / 25; ratios = ratios " " (ro[k] ? rn[k] / ro[k] : 0)
    }
    if (cpus != "") printf "walks, median (range): cpu%% %.3f (%s)  wake/step %.2f (%s)  x oneko %.2f (%s)\n", median(cpus), range(cpus), median(steps), range(steps), median(ratios), range(ratios)
  }' "$SAMPLES" | tee "$OUT/summary.txt"
