#!/usr/bin/env bash
# A private virtual desktop: Xvfb with Composite, openbox, a root pixmap, a compositing manager
# (xcompmgr) and a system tray (trayer). Source this file, then call `desktop_start` (exports DISPLAY) and
# `desktop_stop` (also run on exit).
#   DESKTOP_SIZE        screen size, default 1280x800
#   DESKTOP_DEPTH       colour depth of the screen in bits, default 24 (16 for a 16-bit screen)
#   DESKTOP_TRAY        0 to start without a tray
#   DESKTOP_COMPOSITOR  0 to start without a compositing manager (start one later with
#                       `desktop_start_compositor`, stop it with `desktop_stop_compositor`)

_desktop_pids=()
_desktop_compositor_pid=

desktop_start() {
  local size="${DESKTOP_SIZE:-1280x800}" depth="${DESKTOP_DEPTH:-24}"
  local numberFile i
  numberFile=$(mktemp)
  # Xvfb picks a free display number itself and writes it to fd 3: no races between
  # sessions started side by side.
  Xvfb -displayfd 3 -screen 0 "${size}x${depth}" +extension Composite +extension RANDR \
    -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  _desktop_pids+=($!)
  for i in $(seq 1 200); do
    [[ -s "$numberFile" ]] && break
    sleep 0.05
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$numberFile")"
  rm -f "$numberFile"
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
  done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "desktop: Xvfb did not start on $DISPLAY" >&2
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
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.05
  done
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
