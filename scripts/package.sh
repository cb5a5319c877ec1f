#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD_DIR]  (default build-package)
# A build of its own without tests or benchmarks, then CPack; prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
scripts/build.sh "$dir" -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF -DLUMO_SANITIZE=OFF > /dev/null
rm -rf "$dir/dist"
(cd "$dir" && cpack -G DEB > cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
ls "$PWD/$dir"/dist/lumo_*.deb
