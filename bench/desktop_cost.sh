#!/usr/bin/env bash
# What the running companion costs, side by side with classic X desktop toys, on a private
# virtual desktop (Xvfb with Composite, openbox, xcompmgr, trayer). Run by hand; it is no
# part of the tests.
#
#   bench/desktop_cost.sh [--seconds N] [--warmup N] [--rounds N] [--cold-runs N]
#                         [--cycles N] [--quick] [--no-build] [--out DIR]
#
#   --seconds N    measuring window per subject (default 60)
#   --warmup N     seconds between a subject being ready and its window (default 15)
#   --rounds N     times every subject is measured, the rounds one after another, so the
#                  subjects interleave; the table holds each figure's median (default 2)
#   --cold-runs N  cold starts measured (default 5; the median is shown)
#   --cycles N     hide/show cycles through the tray menu in the memory check (default 200)
#   --quick        a quick look: 10 s windows, 3 s warm-up, 1 round, 3 cold starts, 10 cycles
#   --no-build     use the release build as it is
#   --out DIR      where logs and results go (default build/release/desktop_cost)
#
# Subjects, measured one at a time, every subject once per round:
#   tuvo-day     the release Desktop_Tuvo with one idling character, the clock set to 10:00
#                (libfaketime; the monotonic clock stays real)
#   tuvo-night   the same at 23:00, the character asleep
#   tuvo-hidden  the same at 10:00, hidden with the tray menu's "Hide Desktop Tuvo" (clicked
#                with xdotool on trayer's icon)
#   oneko, xpenguins  Debian's classic desktop toys
#   qt-floor     bench_qt_floor_window: a bare translucent frameless 300 × 300 Qt 6 window
#                that paints once, the floor of the toolkit
#
# Figures, over the measuring window, of the subject's process:
#   cpu%        utime + stime from /proc/PID/stat, as % of one core (clock-tick resolution)
#   cpu%ns      the same from the scheduler's own nanosecond run time (/proc/PID/task/*/schedstat)
#   X cpu%      what the X server and the compositor spent meanwhile (their schedstat)
#   RSS, PSS    /proc/PID/smaps_rollup at the end of the window, MB
#   wake/s      voluntary + involuntary context switches of all threads
#               (/proc/PID/task/*/status), per second
#   threads     /proc/PID/task at the end of the window
#   Desktop_Tuvo only, from its own counters (TUVO_STATS, dumped on SIGUSR1 at both ends of
#   the window; see engine/qt/engine_stats.h):
#   frames/s    frames the frame scheduler produced
#   ticks/chg   ticker ticks per shown-frame change: transient frame callbacks run, divided by
#               the shown-frame changes (every one is a repaint or a direct put)
#   wake/chg    wake-ups (context switches of all threads, as wake/s) per shown-frame change
#   repaint/s   updates of the window's backing store
#   puts/s      frame changes put straight into the window (past the backing store's updates)
#   flush kB/s  the area those updates repainted × 4 bytes a pixel: the bytes the backing
#               store puts to X (approximate: counted from the paint areas, not read from X)
#   cold ms     from exec (bench_exec_stamp) to the first flushed frame that shows a pixel,
#               median of --cold-runs (page cache warm); for qt-floor to its first paint
#   walked, qt_painted (per window, in results.txt and the table's list of windows): whether
#               the window moved (a walk) and whether anything was painted through Qt (a bubble
#               or a change under it). The rows tuvo-day-still and tuvo-night-still take only the
#               windows with neither: the character standing.
# Then the goals are checked: CPU standing by day (tuvo-day-still) at most oneko's, no frames or repaints while
# hidden, wake-ups while hidden at most oneko's, RSS at most 40 MB, RSS within 1 MB after a
# character switch and the hide/show cycles, cold start at most 300 ms.
set -euo pipefail
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$ROOT"

SECONDS_WINDOW=60
WARMUP=15
ROUNDS=2
COLD_RUNS=5
CYCLES=200
BUILD=1
OUT="$ROOT/build/release/desktop_cost"
SETTLE=10
READY_TIMEOUT=10

while (($#)); do
  case "$1" in
    --seconds) SECONDS_WINDOW=$2; shift ;;
    --warmup) WARMUP=$2; shift ;;
    --rounds) ROUNDS=$2; shift ;;
    --cold-runs) COLD_RUNS=$2; shift ;;
    --cycles) CYCLES=$2; shift ;;
    --quick) SECONDS_WINDOW=10 WARMUP=3 ROUNDS=1 COLD_RUNS=3 CYCLES=10 SETTLE=3 ;;
    --no-build) BUILD=0 ;;
    --out) OUT=$2; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "desktop_cost: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

log() { echo "desktop_cost: $*" >&2; }

# ---------------------------------------------------------------- packages and build
scripts/deps.sh oneko xpenguins

if ((BUILD)); then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target Desktop_Tuvo App bench_qt_floor_window \
    bench_exec_stamp >/dev/null
fi
BIN="$ROOT/build/release/bin"
TUVO="$BIN/Desktop_Tuvo"
FLOOR="$BIN/bench_qt_floor_window"
STAMP="$BIN/bench_exec_stamp"
ONEKO=$(command -v oneko || echo /usr/games/oneko)
XPENGUINS=$(command -v xpenguins || echo /usr/games/xpenguins)
FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -1)
for f in "$TUVO" "$FLOOR" "$STAMP" "$ONEKO" "$XPENGUINS" "$FAKETIME_LIB"; do
  [[ -x "$f" || -f "$f" ]] || { log "missing $f"; exit 1; }
done
CLK_TCK=$(getconf CLK_TCK)
TODAY=$(date +%F)

rm -rf "$OUT"
mkdir -p "$OUT"
RESULTS="$OUT/results.txt"
NOTES="$OUT/notes.txt"
: >"$RESULTS"
: >"$NOTES"
note() { echo "$*" >>"$NOTES"; log "$*"; }

# ---------------------------------------------------------------- desktop
source scripts/desktop_session.sh
desktop_start
# shellcheck disable=SC2154  # set by desktop_start
XSERVER_PID=${_desktop_pids[0]}
COMPOSITOR_PID=${_desktop_pids[2]}
TRAY_HEIGHT=24

running() { kill -0 "$1" 2>/dev/null; }

CURRENT_PID=
stop_subject() {
  local pid=${CURRENT_PID:-}
  CURRENT_PID=
  [[ -n "$pid" ]] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  # Three seconds to end on its own, then it is killed.
  wait_until 3 not running "$pid" 2>/dev/null || true
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
trap 'stop_subject; desktop_stop' EXIT

park_pointer() { xdotool mousemove 20 780 2>/dev/null || true; }

# ---------------------------------------------------------------- launching
# Starts a subject in the background; sets CURRENT_PID and RUN_DIR (its logs and stats).
# launch KIND [HH:MM] [stamp]
launch() {
  local kind=$1 clock=${2:-10:00} stamp=${3:-}
  RUN_DIR=$(mktemp -d "$OUT/$kind.XXXX")
  mkdir -p "$RUN_DIR/config" "$RUN_DIR/cache" "$RUN_DIR/runtime"
  chmod 700 "$RUN_DIR/runtime"
  local -a prefix=()
  [[ -n "$stamp" ]] && prefix=("$STAMP" "$RUN_DIR/exec_ns")
  # A fresh configuration each time: no stored character, position or visibility.
  local -a envs=(XDG_CONFIG_HOME="$RUN_DIR/config" XDG_CACHE_HOME="$RUN_DIR/cache"
    XDG_RUNTIME_DIR="$RUN_DIR/runtime")
  park_pointer
  case "$kind" in
    tuvo)
      env "${envs[@]}" LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@$TODAY $clock:00" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 TUVO_STATS="$RUN_DIR/stats.txt" \
        "${prefix[@]}" "$TUVO" >"$RUN_DIR/log.txt" 2>&1 &
      ;;
    floor)
      env "${envs[@]}" BENCH_FIRST_PAINT_FILE="$RUN_DIR/first_paint_ns" \
        "${prefix[@]}" "$FLOOR" >"$RUN_DIR/log.txt" 2>&1 &
      ;;
    oneko) env "${envs[@]}" "$ONEKO" >"$RUN_DIR/log.txt" 2>&1 & ;;
    xpenguins) env "${envs[@]}" "$XPENGUINS" >"$RUN_DIR/log.txt" 2>&1 & ;;
  esac
  CURRENT_PID=$!
}

has_line() { grep -q -- "$2" "$1" 2>/dev/null; }
# wait_for_line FILE PATTERN SECONDS: whether a line matching PATTERN appeared in time.
wait_for_line() { wait_until "$3" has_line "$1" "$2"; }

# mono_of FILE PATTERN: the mono_ns of the first line matching PATTERN.
mono_of() { grep -m1 -- "$2" "$1" | sed -n 's/.*mono_ns=\([0-9]*\).*/\1/p'; }

# ---------------------------------------------------------------- the tray menu
# window_info WID: "x y width height viewable override" (viewable and override are 0 or 1).
window_info() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
    /Map State: IsViewable/ {v=1} /Override Redirect State: yes/ {o=1}
    END {if (w != "") print x, y, w, h, v+0, o+0}'
}

# The process's windows, each line "WID x y width height viewable override".
windows_of() {
  local wid
  for wid in $(xdotool search --pid "$1" 2>/dev/null); do
    echo "$wid $(window_info "$wid")"
  done
}

# tray_icon PID: the centre "x y" of the process's icon in trayer's panel.
tray_icon() {
  windows_of "$1" | awk -v th="$TRAY_HEIGHT" \
    '$6 == 1 && $3 + $5 <= th && $4 <= 32 && $4 > 0 {print $2 + int($4 / 2), $3 + int($5 / 2); exit}'
}

# overlay_window PID: the companion's 300 × 300 window, shown or not.
overlay_window() { windows_of "$1" | awk '$4 == 300 && $5 == 300 {print $1; exit}'; }

menu_open() { windows_of "$1" | awk '$6 == 1 && $7 == 1 && $5 > 40 {f=1} END {exit !f}'; }

# tray_choose PID N: clicks the tray icon and chooses the menu's Nth entry with the keyboard
# (1 hide/show, 2 Mirul, 3 Fennu, 4 Dravit, 5 Quit; separators are skipped).
tray_choose() {
  local pid=$1 n=$2 icon i keys=()
  icon=$(tray_icon "$pid")
  [[ -n "$icon" ]] || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $icon click 1
  wait_until 3 menu_open "$pid" || { park_pointer; return 1; }
  for ((i = 0; i < n; i++)); do keys+=(Down); done
  xdotool key --delay 20 "${keys[@]}" Return
  wait_until 3 not menu_open "$pid" || { park_pointer; return 1; }
  park_pointer
}

mapped_is() { [[ $(window_info "$1" | awk '{print $5}') == "$2" ]]; }
# wait_mapped WID 0|1: waits up to 5 s for the window to be hidden (0) or shown (1).
wait_mapped() { wait_until 5 mapped_is "$1" "$2"; }

# tray_set_visible PID 0|1: hides or shows the companion through the tray menu.
tray_set_visible() {
  local pid=$1 want=$2 overlay
  overlay=$(overlay_window "$pid")
  [[ -n "$overlay" ]] || return 1
  tray_choose "$pid" 1 || return 1
  wait_mapped "$overlay" "$want"
}

# ---------------------------------------------------------------- sampling
# sample_proc PID: "ticks sched_ns wakeups rss_kB pss_kB threads"
sample_proc() {
  local pid=$1 stat ticks ns wake rss pss threads
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  local -a f
  read -r -a f <<<"$stat"
  ticks=$((f[11] + f[12]))
  ns=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}')
  wake=$(cat /proc/"$pid"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {printf "%.0f", s}')
  read -r rss pss < <(awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r + 0, p + 0}' \
    "/proc/$pid/smaps_rollup")
  threads=$(ls "/proc/$pid/task" | wc -l)
  echo "$ticks $ns $wake $rss $pss $threads"
}

# The X server's and the compositor's run time, ns.
x_cost_ns() {
  cat /proc/"$XSERVER_PID"/task/*/schedstat /proc/"$COMPOSITOR_PID"/task/*/schedstat \
    2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'
}

count_counters() { grep -c "tuvo-stats counters" "$1" 2>/dev/null || true; }

counters_past() { (($(count_counters "$1") > $2)); }
# stats_dump PID FILE: asks Desktop_Tuvo for its counters; prints the new counters line.
stats_dump() {
  local pid=$1 file=$2 before
  before=$(count_counters "$file")
  kill -USR1 "$pid" 2>/dev/null || return 1
  wait_until 3 counters_past "$file" "$before" || return 1
  grep "tuvo-stats counters" "$file" | tail -1
}

# measure NAME ROUND SHOWN: the current subject over one window, after the warm-up; one line of
# key=value figures goes to the results.
measure() {
  local name=$1 round=$2 shown=$3 pid=$CURRENT_PID stats="" c0="" c1="" s0 s1 x0 x1 t0 t1
  [[ -f "$RUN_DIR/stats.txt" ]] && stats="$RUN_DIR/stats.txt"
  sleep "$WARMUP"
  if ! kill -0 "$pid" 2>/dev/null; then
    note "$name (round $round): the process ended before its window; see $RUN_DIR/log.txt"
    return 0
  fi
  # The dump's own wake-ups fall before the window starts and after it ends.
  [[ -n "$stats" ]] && c0=$(stats_dump "$pid" "$stats" || true)
  # A character that walks moves its window: such a window costs more than standing idle.
  local overlay="" p0="" p1=""
  [[ -n "$stats" ]] && overlay=$(overlay_window "$pid")
  [[ -n "$overlay" ]] && p0=$(window_info "$overlay" | awk '{print $1, $2}')
  s0=$(sample_proc "$pid") || {
    note "$name (round $round): the process ended before its window"
    return 0
  }
  x0=$(x_cost_ns)
  t0=$(date +%s%N)
  sleep "$SECONDS_WINDOW"
  s1=$(sample_proc "$pid") || {
    note "$name (round $round): the process ended in its window"
    return 0
  }
  x1=$(x_cost_ns)
  t1=$(date +%s%N)
  [[ -n "$overlay" ]] && p1=$(window_info "$overlay" | awk '{print $1, $2}')
  local moved=0
  if [[ -n "$p0" && "$p0" != "$p1" ]]; then
    moved=1
    note "$name (round $round): the window moved in the measuring window (the character walked)"
  fi
  [[ -n "$stats" ]] && c1=$(stats_dump "$pid" "$stats" || true)
  awk -v name="$name" -v round="$round" -v s0="$s0" -v s1="$s1" -v x0="$x0" -v x1="$x1" \
    -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v tck="$CLK_TCK" -v shown="$shown" \
    -v moved="$moved" '
    function field(line, key,   n, i, a, kv) {
      n = split(line, a, " ")
      for (i = 1; i <= n; i++) { split(a[i], kv, "="); if (kv[1] == key) return kv[2] }
      return ""
    }
    BEGIN {
      split(s0, a, " "); split(s1, b, " ")
      dt = (t1 - t0) / 1e9
      printf "subject=%s round=%s shown=%s", name, round, shown
      printf " cpu=%.4f cpu_ns=%.4f x_cpu=%.4f", (b[1] - a[1]) / tck / dt * 100,
        (b[2] - a[2]) / 1e9 / dt * 100, (x1 - x0) / 1e9 / dt * 100
      printf " rss=%.2f pss=%.2f wake=%.3f threads=%d", b[4] / 1024, b[5] / 1024,
        (b[3] - a[3]) / dt, b[6]
      if (c0 != "" && c1 != "") {
        et = (field(c1, "mono_ns") - field(c0, "mono_ns")) / 1e9
        fr = field(c1, "frames") - field(c0, "frames")
        tk = field(c1, "ticks") - field(c0, "ticks")
        rp = field(c1, "repaints") - field(c0, "repaints")
        by = field(c1, "flushed_bytes") - field(c0, "flushed_bytes")
        dp = field(c1, "direct_puts") - field(c0, "direct_puts")
        ch = rp + dp
        printf " frames=%.3f repaints=%.3f flush=%.3f puts=%.3f frames_n=%d ticks_n=%d repaints_n=%d puts_n=%d",
          fr / et, rp / et, by / 1024 / et, dp / et, fr, tk, rp, dp
        if (ch > 0) printf " ticks_per_change=%.3f wakes_per_change=%.3f", tk / ch, (b[3] - a[3]) / dt * et / ch
        # What the window held besides standing: a walk (the window moved), or a repaint
        # through Qt (a bubble, or a change under it).
        printf " walked=%d qt_painted=%d", moved, (rp > 0)
      }
      printf "\n"
    }' >>"$RESULTS"
}

# ---------------------------------------------------------------- the subjects
# start_tuvo CLOCK: starts the companion and waits for its first painted character frame.
start_tuvo() {
  launch tuvo "$1"
  if ! wait_for_line "$RUN_DIR/stats.txt" "first-frame" "$READY_TIMEOUT"; then
    note "tuvo at $1: no character frame painted within ${READY_TIMEOUT} s"
    return 1
  fi
}

run_subject() {
  local subject=$1 round=$2 shown=-
  log "round $round: $subject"
  case "$subject" in
    tuvo-day) start_tuvo 10:00 && shown=1 || shown=0 ;;
    tuvo-night) start_tuvo 23:00 && shown=1 || shown=0 ;;
    tuvo-hidden)
      start_tuvo 10:00 && shown=1 || shown=0
      sleep 2
      if [[ -z "$(tray_icon "$CURRENT_PID")" ]]; then
        note "tuvo-hidden (round $round): not measured: Desktop_Tuvo shows no tray icon"
        stop_subject
        return 0
      fi
      if ! tray_set_visible "$CURRENT_PID" 0; then
        note "tuvo-hidden (round $round): not measured: hiding through the tray menu failed"
        stop_subject
        return 0
      fi
      ;;
    oneko) launch oneko; sleep 1 ;;
    xpenguins) launch xpenguins; sleep 1 ;;
    qt-floor) launch floor; sleep 1 ;;
  esac
  measure "$subject" "$round" "$shown"
  stop_subject
}

SUBJECTS=(tuvo-day oneko tuvo-night xpenguins tuvo-hidden qt-floor)
for ((round = 1; round <= ROUNDS; round++)); do
  for subject in "${SUBJECTS[@]}"; do run_subject "$subject" "$round"; done
done

# ---------------------------------------------------------------- cold starts
log "cold starts"
for ((i = 1; i <= COLD_RUNS; i++)); do
  launch tuvo 10:00 stamp
  if wait_for_line "$RUN_DIR/stats.txt" "first-frame" "$READY_TIMEOUT"; then
    echo "cold subject=tuvo us=$((($(mono_of "$RUN_DIR/stats.txt" first-frame) - $(cat "$RUN_DIR/exec_ns")) / 1000))" >>"$RESULTS"
  fi
  if grep -q "app-started" "$RUN_DIR/stats.txt" 2>/dev/null; then
    echo "cold subject=tuvo-app-started us=$((($(mono_of "$RUN_DIR/stats.txt" app-started) - $(cat "$RUN_DIR/exec_ns")) / 1000))" >>"$RESULTS"
  fi
  stop_subject
  launch floor 10:00 stamp
  if wait_until "$READY_TIMEOUT" test -s "$RUN_DIR/first_paint_ns"; then
    echo "cold subject=qt-floor us=$((($(cat "$RUN_DIR/first_paint_ns") - $(cat "$RUN_DIR/exec_ns")) / 1000))" >>"$RESULTS"
  fi
  stop_subject
done

# ---------------------------------------------------------------- memory under churn
log "memory: a character switch and $CYCLES hide/show cycles"
# rss_of PID: "RSS_KB anon_kb=ANON_KB", the whole resident set and its anonymous part (heap
# and other private memory; the rest is mapped files such as library code paged in).
rss_of() { awk '/^Rss:/ {r = $2} /^Anonymous:/ {a = $2} END {print r, "anon_kb=" a}' "/proc/$1/smaps_rollup"; }
if start_tuvo 10:00; then
  sleep "$WARMUP"
  echo "churn step=settled rss_kb=$(rss_of "$CURRENT_PID")" >>"$RESULTS"
  if [[ -z "$(tray_icon "$CURRENT_PID")" ]]; then
    note "memory check: not run: Desktop_Tuvo shows no tray icon"
  else
    # Two switches, so that at least one changes the character whatever the first one is.
    if tray_choose "$CURRENT_PID" 3 && sleep "$SETTLE" && tray_choose "$CURRENT_PID" 2; then
      sleep "$SETTLE"
      echo "churn step=switched rss_kb=$(rss_of "$CURRENT_PID")" >>"$RESULTS"
      done_cycles=0
      for ((c = 1; c <= CYCLES; c++)); do
        tray_set_visible "$CURRENT_PID" 0 && tray_set_visible "$CURRENT_PID" 1 || break
        done_cycles=$c
      done
      ((done_cycles == CYCLES)) || note "memory check: cycle $((done_cycles + 1)) of $CYCLES failed"
      sleep "$SETTLE"
      echo "churn step=cycled rss_kb=$(rss_of "$CURRENT_PID") cycles=$done_cycles" >>"$RESULTS"
    else
      note "memory check: choosing a character through the tray menu failed"
    fi
  fi
else
  note "memory check: not run: no character"
fi
stop_subject

# ---------------------------------------------------------------- report
awk -v seconds="$SECONDS_WINDOW" -v warmup="$WARMUP" -v rounds="$ROUNDS" \
  -v coldruns="$COLD_RUNS" -v cycles="$CYCLES" -v notes="$NOTES" '
function field(line, key,   n, i, a, kv) {
  n = split(line, a, " ")
  for (i = 1; i <= n; i++) { split(a[i], kv, "="); if (kv[1] == key) return kv[2] }
  return ""
}
function median(list,   n, a, i, j, t) {
  n = split(list, a, " ")
  if (n == 0) return ""
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, value) { if (value != "") vals[key] = (key in vals ? vals[key] " " : "") value }
function fmt(v, decimals) { return v == "" ? "-" : sprintf("%." decimals "f", v) }
function ratio(v, r) {
  if (v == "" || r == "") return "-"
  if (r + 0 == 0) return v + 0 == 0 ? "1.00" : "inf"
  return sprintf("%.2f", v / r)
}
/^subject=/ {
  s = field($0, "subject")
  for (k = 1; k <= nfig; k++) add(s SUBSEP fig[k], field($0, fig[k]))
  if (field($0, "shown") == 1) shownIn[s] = 1
  # Windows that only stood (no walk, nothing painted through Qt) count once more on their own.
  if (field($0, "walked") == "0" && field($0, "qt_painted") == "0") {
    for (k = 1; k <= nfig; k++) add(s "-still" SUBSEP fig[k], field($0, fig[k]))
    if (field($0, "shown") == 1) shownIn[s "-still"] = 1
    stillWindows[s]++
  }
  if (field($0, "subject") ~ /^tuvo/) {
    windowsOf[s] = windowsOf[s] sprintf("  %-12s round %s: cpu%%ns %s, wake/chg %s, walked %s, painted through Qt %s\n", s, field($0, "round"), field($0, "cpu_ns"), field($0, "wakes_per_change"), field($0, "walked"), field($0, "qt_painted"))
  }
  next
}
/^cold / { add(field($0, "subject") SUBSEP "cold", field($0, "us") / 1000); next }
/^churn / {
  churn[field($0, "step")] = field($0, "rss_kb"); anon[field($0, "step")] = field($0, "anon_kb")
  if ($0 ~ /cycles=/) churned = field($0, "cycles")
  next
}
BEGIN {
  nfig = split("cpu cpu_ns x_cpu rss pss wake threads frames ticks_per_change wakes_per_change repaints puts flush", fig, " ")
  split("2 3 3 1 1 2 0 2 2 2 2 2 1", dec, " ")
  split("cpu% cpu%ns X_cpu% RSS_MB PSS_MB wake/s threads frames/s ticks/chg wake/chg repaint/s puts/s flush_kB/s", head, " ")
  nsub = split("tuvo-day tuvo-day-still tuvo-night tuvo-night-still tuvo-hidden oneko xpenguins qt-floor", sub_, " ")
}
END {
  for (i = 1; i <= nsub; i++) {
    s = sub_[i]
    for (k = 1; k <= nfig; k++) med[s, fig[k]] = median(vals[s SUBSEP fig[k]])
    med[s, "cold"] = median(vals[s SUBSEP "cold"])
  }
  med["tuvo-day", "cold"] = median(vals["tuvo" SUBSEP "cold"])
  fig[nfig + 1] = "cold"; dec[nfig + 1] = 0; head[nfig + 1] = "cold_ms"
  printf "Desktop cost: %d s windows after %d s warm-up, %d round(s) (medians), cold start median of %d\n\n", seconds, warmup, rounds, coldruns
  printf "%-14s", "subject"
  for (k = 1; k <= nfig + 1; k++) printf " %10s", head[k]
  printf "\n"
  for (i = 1; i <= nsub; i++) {
    s = sub_[i]
    printf "%-14s", s
    for (k = 1; k <= nfig + 1; k++) printf " %10s", fmt(med[s, fig[k]], dec[k])
    printf "\n"
    split("oneko qt-floor", refs, " ")
    for (r = 1; r <= 2; r++) {
      printf "%-14s", "  / " refs[r]
      for (k = 1; k <= nfig + 1; k++) printf " %10s", ratio(med[s, fig[k]], med[refs[r], fig[k]])
      printf "\n"
    }
  }
  printf "\n(subject-still: the windows of the subject without a walk and without painting through Qt,\n a bubble; %d of tuvo-day, %d of tuvo-night)\n", stillWindows["tuvo-day"], stillWindows["tuvo-night"]
  printf "\nWindows\n%s%s", windowsOf["tuvo-day"], windowsOf["tuvo-night"]
  appStart = median(vals["tuvo-app-started" SUBSEP "cold"])
  if (appStart != "") printf "\nDesktop_Tuvo exec to App started (entry point returned): %s ms (median)\n", fmt(appStart, 0)

  printf "\nGoals\n"
  day = med["tuvo-day-still", "cpu_ns"]; cat = med["oneko", "cpu_ns"]
  verdict("standing by day: CPU at most oneko'"'"'s", day != "" && shownIn["tuvo-day-still"], day + 0 <= cat + 0,
    sprintf("%s %% vs oneko %s %% (ns clock)", fmt(day, 3), fmt(cat, 3)))
  hf = med["tuvo-hidden", "frames"]; hr = med["tuvo-hidden", "repaints"]
  verdict("hidden: no frames and no repaints", hf != "" && shownIn["tuvo-hidden"], hf + 0 == 0 && hr + 0 == 0,
    sprintf("frames/s %s, repaints/s %s", fmt(hf, 3), fmt(hr, 3)))
  hw = med["tuvo-hidden", "wake"]
  verdict("hidden: wake-ups/s at most oneko'"'"'s", hw != "" && shownIn["tuvo-hidden"], hw + 0 <= med["oneko", "wake"] + 0,
    sprintf("%s vs oneko %s", fmt(hw, 2), fmt(med["oneko", "wake"], 2)))
  rss = med["tuvo-day", "rss"]
  verdict("RSS at most 40 MB with one character", rss != "" && shownIn["tuvo-day"], rss + 0 <= 40,
    sprintf("%s MB", fmt(rss, 1)))
  if ("settled" in churn && "cycled" in churn) {
    d1 = churn["switched"] - churn["settled"]; d2 = churn["cycled"] - churn["settled"]
    verdict("switch + " cycles " hide/show: RSS within 1 MB", churned == cycles,
      d1 <= 1024 && d1 >= -1024 && d2 <= 1024 && d2 >= -1024,
      sprintf("settled %.1f MB, after the switch %+.0f kB, after %d cycles %+.0f kB (anonymous %+.0f kB, %+.0f kB)", churn["settled"] / 1024, d1, churned, d2, anon["switched"] - anon["settled"], anon["cycled"] - anon["settled"]))
  } else verdict("switch + " cycles " hide/show: RSS within 1 MB", 0, 0, "")
  cold = med["tuvo-day", "cold"]
  verdict("cold start at most 300 ms", cold != "", cold + 0 <= 300, sprintf("%s ms", fmt(cold, 0)))
  if ((getline line < notes) > 0) {
    printf "\nNotes\n  %s\n", line
    while ((getline line < notes) > 0) printf "  %s\n", line
  }
}
function verdict(what, measured, met, detail) {
  printf "  %-44s %-12s %s\n", what, measured ? (met ? "met" : "MISSED") : "not measured", measured ? detail : ""
}
' "$RESULTS" | tee "$OUT/table.txt"
log "results in $OUT (table.txt, results.txt, one folder of logs per run)"
