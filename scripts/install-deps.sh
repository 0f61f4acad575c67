#!/usr/bin/env bash
# Installs the Debian packages that are missing for building ("build"), for
# cross-building the Windows program and running its tests under Wine
# ("windows", with the tools that build, sign and read back its packages), or
# for building and testing both ("test"). Uses sudo when not run as root.
set -euo pipefail

set_name=${1:-build}
packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev qt6-svg-dev)
windows_packages=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 fonts-wine
                  googletest python3 wixl msitools osslsigncode openssl)
if [[ "$set_name" == windows ]]; then
  packages=("${windows_packages[@]}")
fi
if [[ "$set_name" == test ]]; then
  packages+=("${windows_packages[@]}")
  packages+=(libgtest-dev libbenchmark-dev clang-format xvfb xauth openbox xdotool x11-utils
             imagemagick xclip wmctrl libxcb1-dev libxcb-damage0-dev desktop-file-utils libglib2.0-dev libglib2.0-bin
             fonts-dejavu-core dpkg-dev file systemd lintian devscripts appstream man-db jq
             dbus-daemon dbus-bin dbus-session-bus-common dunst at-spi2-core python3 python3-pyatspi
             gir1.2-atspi-2.0 dash dex weston libweston-10-dev wayland-protocols qt6-wayland)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
