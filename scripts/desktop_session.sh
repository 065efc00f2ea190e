#!/usr/bin/env bash
# A private virtual desktop: Xvfb with Composite, a window manager (openbox), a root pixmap, a
# compositing manager (xcompmgr) and a system tray (trayer). Source this file, then call
# `desktop_start` (exports DISPLAY) and `desktop_stop` (also run on exit). It also gives the
# scripts that use it `wait_until` and `not`.
#   DESKTOP_SIZE        screen size, default 1280x800
#   DESKTOP_DEPTH       colour depth of the screen in bits, default 24 (16 for a 16-bit screen)
#   DESKTOP_TRAY        0 to start without a tray
#   DESKTOP_WM          the window manager: openbox (default), fluxbox, icewm, xfwm4, i3 (with
#                       focus following the mouse, no bar), or none
#   DESKTOP_COMPOSITOR  the compositing manager: 1 or xcompmgr (default), picom, or 0 for none
#                       (start one later with `desktop_start_compositor`, stop it with
#                       `desktop_stop_compositor`); xfwm4 uses its own, on unless this is 0
# A script that times the start of its own program against the window manager's starts the
# parts itself: `desktop_start_server` (Xvfb; exports DISPLAY), then
# `desktop_start_manager` (the window manager and compositor, not waited for), then
# `desktop_await_manager` (waits until each of them has taken its place, then starts the tray
# and sets the root colour); `desktop_start` is the three in a row.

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

_desktop_home=

desktop_start() {
  desktop_start_server || return 1
  desktop_start_manager
  desktop_await_manager || return 1
  trap desktop_stop EXIT
}

desktop_start_server() {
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
}

# Starts the window manager and the compositing manager without waiting for them.
desktop_start_manager() {
  # The managers write their settings into a home of their own, never the user's.
  _desktop_home=$(mktemp -d /tmp/tuvo-desktop.XXXXXX)
  case "${DESKTOP_WM:-openbox}" in
    openbox) _desktop_launch openbox ;;
    fluxbox) _desktop_launch fluxbox ;;
    icewm) _desktop_launch icewm ;;
    xfwm4)
      # xfwm4 reads its settings from xfconfd, which it reaches on a session bus of its own.
      local mode=on
      [[ "${DESKTOP_COMPOSITOR:-1}" != 0 ]] || mode=off
      NO_AT_BRIDGE=1 _desktop_launch dbus-run-session -- xfwm4 --compositor=$mode
      ;;
    i3)
      printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' 'focus_follows_mouse yes' \
        >"$_desktop_home/i3.config"
      _desktop_launch i3 -c "$_desktop_home/i3.config"
      ;;
    none) ;;
    *) echo "desktop: unknown window manager \"$DESKTOP_WM\"" >&2 ;;
  esac
  if [[ "${DESKTOP_COMPOSITOR:-1}" != 0 && "${DESKTOP_WM:-openbox}" != xfwm4 ]]; then
    _desktop_launch_compositor
  fi
}

# Waits until the window manager has got going, the compositing manager owns its selection and
# the tray owns its own.
desktop_await_manager() {
  local wm="${DESKTOP_WM:-openbox}"
  if [[ $wm != none ]] && ! wait_until 20 desktop_window_manager_ready; then
    _desktop_failed "$wm did not start on $DISPLAY"
    return 1
  fi
  if [[ "${DESKTOP_COMPOSITOR:-1}" != 0 ]] &&
    ! desktop_await_selection 20 _NET_WM_CM_S0; then
    _desktop_failed "no compositing manager started on $DISPLAY"
    return 1
  fi
  # The tray's panel starts once the window manager has got going: trayer hides a panel that
  # the manager takes on while starting.
  if [[ "${DESKTOP_TRAY:-1}" != 0 ]]; then
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
      --transparent false --tint 0x303030 >/dev/null 2>&1 &
    _desktop_pids+=($!)
  fi
  if [[ "${DESKTOP_TRAY:-1}" != 0 ]] && ! desktop_await_selection 20 _NET_SYSTEM_TRAY_S0; then
    _desktop_failed "no system tray started on $DISPLAY"
    return 1
  fi
  # A compositing manager paints the root pixmap behind transparent windows. Set once the
  # window manager has got going, which may clear the root's background as it starts.
  hsetroot -solid '#4f7a94' >/dev/null 2>&1 || xsetroot -solid '#4f7a94'
}

# Runs a window manager with the private home.
_desktop_launch() {
  HOME=$_desktop_home XDG_CONFIG_HOME=$_desktop_home/.config "$@" >/dev/null 2>&1 &
  _desktop_pids+=($!)
}

_desktop_launch_compositor() {
  case "${DESKTOP_COMPOSITOR:-1}" in
    picom) HOME=$_desktop_home XDG_CONFIG_HOME=$_desktop_home/.config \
      picom --backend xrender >/dev/null 2>&1 & ;;
    *) xcompmgr >/dev/null 2>&1 & ;;
  esac
  _desktop_compositor_pid=$!
  _desktop_pids+=($_desktop_compositor_pid)
}

# Starts the compositing manager (xcompmgr, or picom when DESKTOP_COMPOSITOR says so) on a
# running desktop and waits until it owns the compositing manager selection.
desktop_start_compositor() {
  [[ -z "$_desktop_compositor_pid" ]] || return 0
  _desktop_launch_compositor
  desktop_await_selection 20 _NET_WM_CM_S0
}

# Stops the compositing manager; the X server frees its selection as the process ends.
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

# Whether a window manager runs: the root names its check window, and that window exists and
# names itself (a manager that has gone leaves the root's property behind).
desktop_has_window_manager() {
  local id
  id=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{ print $NF }')
  [[ $id == 0x* ]] || return 1
  [[ $(xprop -id "$id" -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{ print $NF }') == "$id" ]]
}

# Whether the window manager has got going: its check window exists and it has set up its
# workspaces (openbox names its check window half a second before it takes windows on).
desktop_window_manager_ready() {
  desktop_has_window_manager &&
    xprop -root -notype _NET_CURRENT_DESKTOP 2>/dev/null | grep -q '= [0-9]'
}

# desktop_await_selection SECONDS NAME: waits up to SECONDS for some client to own the selection
# NAME (a compositing manager's, a tray's). No command-line tool of X tells a selection's owner,
# so one Python process asks Xlib every 0.05 s; on timeout it says what it waited for and
# returns 1.
desktop_await_selection() {
  local python=/usr/bin/python3
  [[ -x $python ]] || python=python3
  "$python" -S -c '
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
deadline = time.monotonic() + float(sys.argv[1])
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
selection = x.XInternAtom(d, sys.argv[2].encode(), 0)
while not x.XGetSelectionOwner(d, selection):
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.05)
' "$1" "$2" 2>/dev/null && return 0
  echo "timed out after $1 s waiting for an owner of $2" >&2
  return 1
}

_desktop_answers() { xdpyinfo >/dev/null 2>&1; }
# Whether process $1 runs (a zombie, ended but not yet waited for, does not).
_desktop_alive() { [[ -e /proc/$1 && $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) != Z ]]; }
# Says why the desktop did not start and stops what did.
_desktop_failed() {
  echo "desktop: $1" >&2
  desktop_stop
}

desktop_stop() {
  local pid
  for ((i = ${#_desktop_pids[@]} - 1; i >= 0; i--)); do
    pid=${_desktop_pids[$i]}
    kill "$pid" 2>/dev/null || true
    # A manager that holds on to its end (its display gone) gets 5 s, then KILL.
    wait_until 5 not _desktop_alive "$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  _desktop_pids=()
  _desktop_compositor_pid=
  [[ -z $_desktop_home ]] || rm -rf "$_desktop_home"
  _desktop_home=
}
