#!/usr/bin/env bash
# Installs the Debian packages Lumivex needs to build, run and test, if any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev libx11-dev fonts-dejavu-core
  libepoxy-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev
  xvfb xdotool imagemagick x11-utils openbox valgrind
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
