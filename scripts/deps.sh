#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need (only what is missing).
# Usage: scripts/deps.sh run|test
set -euo pipefail

run_packages=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libpipewire-0.3-dev
  libjpeg-dev fonts-liberation2 libgl-dev)
test_packages=(libgtest-dev xvfb x11-xkb-utils xdotool openbox feh x11-xserver-utils x11-utils python3 python3-pil
  python3-pytest imagemagick xclip
  gnome-shell xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk xdg-desktop-portal-wlr
  pipewire pipewire-bin wireplumber dbus-daemon python3-dbus libgl1-mesa-dri qt6-wayland kwin-wayland qtwayland5
  sway swaybg grim)

packages=("${run_packages[@]}")
[ "${1:-run}" = test ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
