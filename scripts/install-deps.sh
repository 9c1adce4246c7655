#!/usr/bin/env bash
# Installs every Debian package that building, running and testing telv needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libbrotli-dev brotli nlohmann-json3-dev libpng-dev
  libgtk-3-dev libx11-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libnotify-dev libdbusmenu-glib-dev
  minisign libarchive-dev libcurl4-openssl-dev libsodium-dev openssl libssl-dev
  bubblewrap xdg-dbus-proxy
  xvfb xauth openbox dbus dbus-x11 x11-utils x11-apps imagemagick xdotool wmctrl
  weston
  python3-gi python3-dbusmock trayer
  desktop-file-utils
  python3 clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
