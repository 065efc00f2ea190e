#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
#   scripts/deps.sh [PACKAGE ...]   also the packages named (the benchmark's desktop toys)
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format git pkg-config
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxext-dev libxfixes-dev libxtst-dev
  fonts-comic-neue fonts-dejavu-core faketime
  xvfb openbox xcompmgr trayer hsetroot xdotool x11-utils x11-xserver-utils imagemagick python3
  fluxbox icewm xfwm4 i3-wm picom xterm weston xwayland
  dbus-daemon dbus-session-bus-common
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "tuvo: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
