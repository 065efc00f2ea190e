#!/usr/bin/env bash
# A private virtual desktop: Xvfb with Composite, openbox, a root pixmap, a compositing manager
# (xcompmgr) and a system tray (trayer). Source this file, then call `desktop_start` (exports DISPLAY) and
# `desktop_stop` (also run on exit). It also gives the scripts that use it `wait_until` and
# `not`.
#   DESKTOP_SIZE        screen size, default 1280x800
#   DESKTOP_DEPTH       colour depth of the screen in bits, default 24 (16 for a 16-bit screen)
#   DESKTOP_TRAY        0 to start without a tray
#   DESKTOP_COMPOSITOR  0 to start without a compositing manager (start one later with
#                       `desktop_start_compositor`, stop it with `desktop_stop_compositor`)

_desktop_pids=()
_desktop_compositor_pid=

# wait_until SECONDS CMD...: runs CMD every 0.05 s until it succeeds, for at most SECONDS of
# wall-clock time (a decimal number). Returns 0 as soon as CMD succeeds; on timeout prints what
# it waited for and returns 1, so a wait that must succeed ends a `set -e` script.
wait_until() {
  local seconds=$1 whole fraction deadline
  shift
  whole=${seconds%%.*}
  fraction=${seconds#"$whole"}
  fraction=${fraction#.}000000
  deadline=$((${EPOCHREALTIME//[!0-9]/} + 10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME//[!0-9]/} < deadline)) || break
    sleep 0.05
  done
  echo "timed out after $seconds s waiting for: $*" >&2
  return 1
}

# not CMD...: succeeds when CMD fails (for waits on something going away).
not() { ! "$@"; }

desktop_start() {
  local size="${DESKTOP_SIZE:-1280x800}" depth="${DESKTOP_DEPTH:-24}"
  local numberFile
  numberFile=$(mktemp)
  # Xvfb picks a free display number itself and writes it to fd 3: no races between
  # sessions started side by side.
  Xvfb -displayfd 3 -screen 0 "${size}x${depth}" +extension Composite +extension RANDR \
    -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  _desktop_pids+=($!)
  if ! wait_until 10 test -s "$numberFile"; then
    rm -f "$numberFile"
    _desktop_failed "Xvfb gave no display number"
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$numberFile")"
  rm -f "$numberFile"
  if ! wait_until 10 _desktop_answers; then
    _desktop_failed "Xvfb did not start on $DISPLAY"
    return 1
  fi
  openbox >/dev/null 2>&1 &
  _desktop_pids+=($!)
  # xcompmgr paints the root pixmap behind transparent windows: set one first.
  hsetroot -solid '#4f7a94' >/dev/null 2>&1 || xsetroot -solid '#4f7a94'
  if [[ "${DESKTOP_COMPOSITOR:-1}" != 0 ]]; then
    _desktop_launch_compositor
  fi
  if [[ "${DESKTOP_TRAY:-1}" != 0 ]]; then
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
      --transparent false --tint 0x303030 >/dev/null 2>&1 &
    _desktop_pids+=($!)
  fi
  # Wait for the window manager and the compositor to own their selections.
  if ! wait_until 20 _desktop_has_window_manager; then
    _desktop_failed "openbox did not start on $DISPLAY"
    return 1
  fi
  sleep 0.3
  trap desktop_stop EXIT
}

_desktop_launch_compositor() {
  xcompmgr >/dev/null 2>&1 &
  _desktop_compositor_pid=$!
  _desktop_pids+=($_desktop_compositor_pid)
}

# Starts xcompmgr on a running desktop; it owns the compositing manager selection within a
# moment.
desktop_start_compositor() {
  [[ -z "$_desktop_compositor_pid" ]] || return 0
  _desktop_launch_compositor
  sleep 0.3
}

# Stops xcompmgr; the X server frees its selection as the process ends.
desktop_stop_compositor() {
  local pid kept=()
  [[ -n "$_desktop_compositor_pid" ]] || return 0
  kill "$_desktop_compositor_pid" 2>/dev/null || true
  wait "$_desktop_compositor_pid" 2>/dev/null || true
  # Forget it: desktop_stop must not signal a process id that may belong to another by then.
  for pid in "${_desktop_pids[@]}"; do
    [[ $pid == "$_desktop_compositor_pid" ]] || kept+=("$pid")
  done
  _desktop_pids=("${kept[@]}")
  _desktop_compositor_pid=
}

_desktop_answers() { xdpyinfo >/dev/null 2>&1; }
# Says why the desktop did not start and stops what did.
_desktop_failed() {
  echo "desktop: $1" >&2
  desktop_stop
}
_desktop_has_window_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window
}

desktop_stop() {
  local pid
  for ((i = ${#_desktop_pids[@]} - 1; i >= 0; i--)); do
    pid=${_desktop_pids[$i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  _desktop_pids=()
  _desktop_compositor_pid=
}
