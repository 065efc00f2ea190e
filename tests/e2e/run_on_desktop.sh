#!/usr/bin/env bash
# Runs one command on a private virtual desktop (Xvfb with Composite, openbox, xcompmgr,
# trayer; see scripts/desktop_session.sh) and tears the desktop down afterwards.
#   run_on_desktop.sh <command> [args...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/desktop_session.sh"
# Without a session bus Qt's tray icon is an XEmbed icon in trayer, which the tests can see.
unset DBUS_SESSION_BUS_ADDRESS
desktop_start
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
desktop_stop
exit "$status"
