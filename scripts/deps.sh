#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the player need, only those missing.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev hershey-fonts-data
  libhersheyfont-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  googletest libgtest-dev libbenchmark-dev libsdl2-gfx-dev libcairo2-dev xvfb xauth xdotool
  clang-format clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
