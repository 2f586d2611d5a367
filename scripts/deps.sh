#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need (only what is missing).
# Usage: scripts/deps.sh run|package|test|bench|windows|windows-package
set -euo pipefail

# qt6-wayland: the windows where there is no X server at all (a Wayland session without Xwayland);
# libpipewire: the desktop portal's screen cast; plasma-wayland-protocols: KDE's order of outputs.
run_packages=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev
  libxcb-damage0-dev libxcb-xfixes0-dev
  libjpeg-dev fonts-liberation2 libgl-dev libwayland-dev libwayland-bin wayland-protocols qt6-wayland
  libpipewire-0.3-dev plasma-wayland-protocols qt6-base-private-dev libxcb-present-dev libxcb-render0-dev)
# libx11-dev and libxt-dev: X11's headers, for the check that the class layer's names never meet theirs;
# libglib2.0-bin: gsettings, through which the program reads GNOME's cursor blink timeout;
# g++-mingw-w64-x86-64: MinGW, for the check that the public headers stand beside <windows.h>.
test_packages=(libgtest-dev libx11-dev libxt-dev g++-mingw-w64-x86-64 xvfb x11-xkb-utils xdotool openbox feh x11-xserver-utils x11-utils python3 python3-pil
  python3-pytest imagemagick xclip sway swaybg grim wtype dbus-daemon strace e2fsprogs xfsprogs
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 orca
  xwayland gnome-shell xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk xdg-desktop-portal-wlr
  pipewire pipewire-bin wireplumber python3-dbus libgl1-mesa-dri kwin-wayland qtwayland5 libglib2.0-bin
  fluxbox icewm i3-wm wmctrl qt6ct mutter)
test_packages+=(libfuse3-dev fuse3)   # the saving tests' slow disk
test_packages+=(xcompmgr)   # a compositing manager on X11, under which the X server scales the screen
# The Debian package: dependencies from the binary (dpkg-shlibdeps, file), then its checks.
package_packages=(dpkg-dev file)
package_check_packages=(lintian appstream desktop-file-utils)
bench_packages=(scrot maim imagemagick)   # the series benchmark compares a shot with scrot, maim, import
# The Windows program, cross-built, and its tests under Wine (GoogleTest's sources, Xvfb, openbox).
windows_packages=(cmake make g++-mingw-w64-x86-64 googletest libstb-dev wine wine64 fonts-wine nsis xvfb xdotool openbox feh
  x11-utils x11-xserver-utils imagemagick python3 python3-pil python3-pytest)
test_packages+=("${windows_packages[@]}")   # the Linux suite builds and runs them too
# The Windows installer (makensis) and the portable zip (python3's zipfile).
windows_package_packages=(nsis python3)

packages=("${run_packages[@]}")
case "${1:-run}" in
  run) ;;
  package) packages+=("${package_packages[@]}") ;;
  test) packages+=("${test_packages[@]}" "${package_packages[@]}" "${package_check_packages[@]}") ;;
  bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  windows-package) packages=("${windows_package_packages[@]}") ;;
  *) echo "usage: $0 run|package|test|bench|windows|windows-package" >&2; exit 2 ;;
esac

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
