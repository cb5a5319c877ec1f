#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test: once in a normal
# build (and then the browser build, in headless chromium) and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
if git rev-parse --git-dir > /dev/null 2>&1; then
  echo "Checking the formatting of the sources"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
fi
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs" --timeout 900)
# The browser build in headless chromium, its frozen frames against this build's lumo-capture.
tests/web/run.sh
scripts/build.sh build-asan -DLUMO_SANITIZE=ON -DLUMO_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" --timeout 1800)
