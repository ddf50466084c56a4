#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Only what is missing is installed; running it again does nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config git
  libgtest-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-webengine-dev qt6-qpa-plugins qt6-charts-dev libxcb1-dev
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl libsqlite3-dev libsodium-dev
  xvfb xauth fonts-noto-cjk imagemagick
  dpkg-dev file desktop-file-utils appstream librsvg2-bin man-db
  openbox xdotool wmctrl x11-utils
  qt6-translations-l10n python3 trayer
  g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
