#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test: once in a normal
# build (then the browser build, in headless chromium), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the kernel's tests once more with its plain C++ in place of
# vector code; then builds the Debian package, installs it and runs it. Each build is configured
# with its tests on explicitly, and a pass in which no test ran fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)
if git rev-parse --git-dir > /dev/null 2>&1; then
  echo "Checking the formatting of the sources"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
fi
scripts/build.sh build -DLUMO_TESTS=ON -DLUMO_BENCH=ON -DLUMO_SANITIZE=OFF
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900)
# The browser build in headless chromium, its frozen frames against this build's lumo-capture.
tests/web/run.sh
scripts/build.sh build-asan -DLUMO_SANITIZE=ON -DLUMO_TESTS=ON -DLUMO_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/../tests/sanitizers/lsan.supp \
  ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 1800)
# The kernel without its vector code: its own tests and the whole show, byte for byte.
kernel_tests='^(ClippingTest|CurveTest|FillTest|FontTables|KernelArithmetic|KernelSheet|LineTest'
kernel_tests+='|PlotReportTest|Scenes/FloodTest|StateTest|TextTest|Viewports/PixelTest'
kernel_tests+='|WholeShowDigests)'
scripts/build.sh build-portable -DLUMO_PORTABLE_VECTORS=ON -DLUMO_TESTS=ON -DLUMO_BENCH=OFF
(cd build-portable && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900 \
  -R "$kernel_tests")
scripts/package_check.sh build
