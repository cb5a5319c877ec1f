#!/usr/bin/env bash
# Installs the Debian packages Lumo needs, only those missing: scripts/deps.sh [--test]
# Without an option, what building and playing need; with --test, also what the tests, the
# benchmarks, the format check and the package need.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev hershey-fonts-data
  libhersheyfont-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=(googletest libgtest-dev libbenchmark-dev libsdl2-gfx-dev libcairo2-dev xvfb xauth
    xdotool clang-format dpkg-dev file clang-14 libclang-rt-14-dev)
  # The monitor models' native-against-WebAssembly test builds with emscripten and runs in node.
  packages+=(emscripten)
  command -v node > /dev/null || packages+=(nodejs)
fi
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
