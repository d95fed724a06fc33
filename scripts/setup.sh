#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Quick when everything is present: it only asks dpkg.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ lld pkg-config git curl python3 ccache
  # Qt 6.4 and the libraries the client links
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-svg-dev qt6-positioning-dev libqt6positioning6-plugins
  qt6-webengine-dev qt6-webengine-dev-tools qt6-pdf-dev
  qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libcpp-httplib-dev libssl-dev libbenchmark-dev
  # QR codes drawn and read, camera frames
  libqrencode-dev libzxing-dev qt6-multimedia-dev
  # fonts for offscreen and Xvfb rendering
  fontconfig fonts-dejavu-core fonts-inter fonts-noto-color-emoji
  # test session: secure store, D-Bus, virtual display
  dbus dbus-x11 gnome-keyring libsecret-tools xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
