#!/usr/bin/env bash
# Builds the Debian package through CPack and prints the path of the .deb on standard output; what
# it is doing meanwhile goes to standard error, a line a step:
#   scripts/package.sh            a build of its own in build-package/, without tests or benchmarks
#   scripts/package.sh BUILD_DIR  from a build tree already configured (the test build, say), so
#                                 nothing is built twice
set -euo pipefail
cd "$(dirname "$0")/.."
step() { echo "package: $*" >&2; }
if [ $# -gt 0 ]; then
  dir=$1
  [ -f "$dir/CPackConfig.cmake" ] || { echo "$dir is not a configured build tree" >&2; exit 1; }
  step "bringing the build in $dir up to date"
  cmake --build "$dir" -j "${LUMO_JOBS:-$(nproc)}" > /dev/null
else
  dir=build-package
  step "building the programs in $dir without tests or benchmarks (a minute or so the first time)"
  scripts/build.sh "$dir" -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF -DLUMO_SANITIZE=OFF > /dev/null
fi
rm -rf "$dir/dist"
step "making the .deb with CPack (stripping, dpkg-shlibdeps over every program and module)"
(cd "$dir" && cpack -G DEB > cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
deb=$(ls "$PWD/$dir"/dist/lumo_*.deb)
step "made $(basename "$deb"), which depends on: $(dpkg-deb -f "$deb" Depends)"
echo "$deb"
