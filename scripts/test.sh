#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test: once in the
# default preset's build (then the browser build, in headless chromium), once under
# AddressSanitizer and UndefinedBehaviorSanitizer, the kernel's tests once more with its plain C++
# in place of vector code, and the normal tests in a clang++-14 build; the Release preset of the
# benchmarks is built too, so every preset in CMakePresets.json configures and builds. Then it
# builds the Debian package and checks it (lintian, the validators, install, run, remove, purge).
# Each build is configured with its tests on explicitly, and a pass in which no test ran fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=${LUMO_JOBS:-$(nproc)}
export LUMO_JOBS=$jobs
if git rev-parse --git-dir > /dev/null 2>&1; then
  echo "Checking the formatting of the sources"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
fi
# Configures and builds one preset of CMakePresets.json into DIR, its binary directory.
preset() {
  local name=$1 dir=$2
  shift 2
  cmake --preset "$name" "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  cmake --build --preset "$name" -j "$jobs"
}
preset default build
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900)
# The browser build in headless chromium, its frozen frames against this build's lumo-capture.
tests/web/run.sh
preset sanitize build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/../tests/sanitizers/lsan.supp \
  ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 1800)
# The kernel without its vector code: its own tests and the whole show, byte for byte.
kernel_tests='^(ClippingTest|CurveTest|FillTest|FontTables|KernelArithmetic|KernelSheet|LineTest'
kernel_tests+='|PlotReportTest|Scenes/FloodTest|StateTest|TextTest|Viewports/PixelTest'
kernel_tests+='|WholeShowDigests)'
preset portable build-portable
(cd build-portable && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900 \
  -R "$kernel_tests")
# The benchmarks' Release build: built, not run (their figures mean something only on an idle
# machine).
preset bench build-release
# clang++-14 builds everything, and the normal tests pass in its build.
scripts/build.sh build-clang -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DLUMO_TESTS=ON -DLUMO_BENCH=ON -DLUMO_SANITIZE=OFF
(cd build-clang && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900)
scripts/package_check.sh build
