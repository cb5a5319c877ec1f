#!/usr/bin/env bash
# Installs the Debian packages Lumo needs, only those missing: scripts/deps.sh [--test]
# Without an option, what building and playing need; with --test, also what the tests, the
# benchmarks, the format check, the clang build and the package and its checks need.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev hershey-fonts-data
  libhersheyfont-dev libavformat-dev libavcodec-dev libavutil-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=(googletest libgtest-dev libbenchmark-dev libsdl2-gfx-dev libcairo2-dev
    libpixman-1-dev xvfb xauth xdotool clang-format dpkg-dev file clang-14 libclang-rt-14-dev
    lintian appstream desktop-file-utils mandoc groff-base man-db)
  # test.sh compiles the core several times; ccache serves its later runs on the same machine.
  packages+=(ccache)
  # The monitor models' native-against-WebAssembly test builds with emscripten and runs in node.
  packages+=(emscripten)
  command -v node > /dev/null || packages+=(nodejs)
fi
exec "$(dirname "$0")/apt_install.sh" "${packages[@]}"
