#!/usr/bin/env bash
# Builds the Debian package through CPack and prints the path of the .deb:
#   scripts/package.sh            a build of its own in build-package/, without tests or benchmarks
#   scripts/package.sh BUILD_DIR  from a build tree already configured (the test build, say), so
#                                 nothing is built twice
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  dir=$1
  [ -f "$dir/CPackConfig.cmake" ] || { echo "$dir is not a configured build tree" >&2; exit 1; }
  cmake --build "$dir" -j "${LUMO_JOBS:-$(nproc)}" > /dev/null
else
  dir=build-package
  scripts/build.sh "$dir" -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF -DLUMO_SANITIZE=OFF > /dev/null
fi
rm -rf "$dir/dist"
(cd "$dir" && cpack -G DEB > cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
ls "$PWD/$dir"/dist/lumo_*.deb
