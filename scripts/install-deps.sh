#!/usr/bin/env bash
# Installs the Debian 12 packages Spanwell builds and tests with (as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  libicu-dev libmount-dev nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libgtest-dev libgmock-dev
  clang-14 libclang-rt-14-dev xvfb xauth fonts-dejavu-core locales
  # the desktop application at run time and in its tests: the offscreen and X11
  # platforms, SVG icons, the fallback icon theme, a private session bus,
  # xwininfo to see the real window mapped under Xvfb, and a tray beside it
  libqt6gui6 qt6-qpa-plugins libqt6svg6 breeze-icon-theme dbus-daemon x11-utils trayer
  # the HTTP library the analytics posts load when they are first made, and the
  # crypto library a SHA-256 loads on a processor without the SHA instructions
  libcurl4 libssl3
  # the installed files checked as a desktop and a distribution read them
  desktop-file-utils appstream man-db
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
