#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Does nothing when they are all present. Qt 6 Widgets builds Orvalink (its
# platform plugins give the X11, offscreen and VNC displays); Xvfb and the
# openbox window manager give it a virtual display for runs without one and
# for the screenshots.
# The LV2 headers build the plug-in's LV2 bundle; lilv's tools, jalv (on
# jackd's dummy driver) and Ardour's headless Lua host test it in real hosts;
# xwd (x11-apps) takes the screenshot of its editor.
# liblo builds Orvalink's OSC remote control; its tools (oscsend, oscdump)
# test it from outside.
# The Debian packages: help2man writes the manual pages, dpkg-dev and file
# compute Depends (dpkg-shlibdeps); lintian, appstream, desktop-file-utils,
# man-db and bash-completion check what the packages install.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  iproute2 util-linux zlib1g-dev libsndfile1-dev
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
  xvfb openbox python3
  lv2-dev sordi lilv-utils jalv jackd2 ardour libx11-dev x11-apps
  liblo-dev liblo-tools
  help2man dpkg-dev file lintian appstream desktop-file-utils man-db bash-completion
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
