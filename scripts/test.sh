#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test, in stages: the
# default preset's build and its tests, the browser build in headless chromium, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the kernel's tests and the whole show once
# more with its plain C++ in place of vector code, the normal tests in a clang++-14 build, and the
# Debian package (lintian, the validators, install, run, remove, purge). The bench preset is
# configured, so every preset in CMakePresets.json is checked; its programs are those the default
# and clang builds already compile. Each build is configured with its tests on explicitly, and a
# pass in which no test ran fails. ccache (installed with the rest) serves repeated runs on one
# machine.
#
#   scripts/test.sh                 stops at the first stage that fails
#   scripts/test.sh --keep-going    runs every stage and lists those that failed at the end
#
# Each stage's output goes to the terminal and to build-logs/STAGE.log; a failed stage is named
# with its log.
set -euo pipefail
cd "$(dirname "$0")/.."
keep_going=no
case "${1:-}" in
  --keep-going) keep_going=yes ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--keep-going]" >&2; exit 2 ;;
esac
jobs=${LUMO_JOBS:-$(nproc)}
export LUMO_JOBS=$jobs
logs=$PWD/build-logs
mkdir -p "$logs"

# Configures and builds one preset of CMakePresets.json into DIR, its binary directory; more
# arguments are build targets (all of them when none are given).
preset() {
  local name=$1 dir=$2
  shift 2
  cmake --preset "$name" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build --preset "$name" -j "$jobs" "${targets[@]}"
}
run_ctest() {
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" "$@")
}

stage_deps() {
  scripts/deps.sh --test
}
stage_format() {
  git rev-parse --git-dir > /dev/null 2>&1 || { echo "not a git checkout: nothing to check"; return 0; }
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}
stage_default() {
  preset default build
  run_ctest build --timeout 900
}
# The browser build in headless chromium, its frozen frames against this build's lumo-capture.
# emscripten's compilers go without ccache, which does not know them.
stage_browser() {
  env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER tests/web/run.sh
}
stage_sanitize() {
  preset sanitize build-asan
  # print_suppressions=0: the list of suppressions used would end up in the standard error that
  # some tests compare line for line.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
    run_ctest build-asan --timeout 1800
}
# The kernel without its vector code: its own tests and the whole show, byte for byte. Only their
# programs are built (and what every test program needs: the programs, the overlay file).
stage_portable() {
  local kernel_tests='^(ClippingTest|CurveTest|FillTest|FontTables|KernelArithmetic|KernelSheet'
  kernel_tests+='|LineTest|PlotReportTest|Scenes/FloodTest|SmallCurveTest|StateTest|TextTest'
  kernel_tests+='|Viewports/PixelTest|WholeShowDigests)'
  local targets=()
  for source in tests/kernel/test_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
  preset portable build-portable "${targets[@]}" lumo-capture lumo_overlay
  run_ctest build-portable --timeout 900 -R "$kernel_tests"
}
# The benchmarks' Release preset is configured, not built: the default build compiles the same
# benchmark programs with the same compiler, the clang build with the other, and their figures
# mean something only on an idle machine.
stage_bench() {
  cmake --preset bench > build-release.configure.log 2>&1 || { cat build-release.configure.log; return 1; }
}
# clang++-14 builds everything, and the normal tests pass in its build. The stage is there for the
# other compiler's warnings and the tests: -O1 and line tables (enough for a stack trace) compile
# in little more than half the time of -O2 -g.
stage_clang() {
  scripts/build.sh build-clang -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DLUMO_TESTS=ON -DLUMO_BENCH=ON -DLUMO_SANITIZE=OFF
  run_ctest build-clang --timeout 900
}
# Builds the package from the default build, installs it, runs lumo-capture from PATH, and
# removes and purges it again: afterwards lumo is not installed.
stage_package() {
  scripts/package_check.sh build
}

if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

# Runs one stage with errexit in force inside it (a function called as a condition, after `if` or
# `||`, would run without it), its output to the terminal and to its log.
failed=()
run_stage() {
  local name=$1 log="$logs/$1.log" started=$SECONDS status
  echo "=== stage $name (log: ${log#"$PWD"/})"
  set +e
  (
    set -e
    "stage_$name"
  ) 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -eq 0 ]; then
    echo "=== stage $name passed in $((SECONDS - started)) s"
    return 0
  fi
  echo "=== stage $name FAILED after $((SECONDS - started)) s; read ${log#"$PWD"/}"
  failed+=("$name")
  [ "$keep_going" = yes ] || exit 1
}

started=$SECONDS
for stage in deps format default browser sanitize portable bench clang package; do
  run_stage "$stage"
  # Without the packages nothing else can run.
  [ "$stage" != deps ] || [ ${#failed[@]} -eq 0 ] || break
done
minutes=$(((SECONDS - started + 30) / 60))
if [ ${#failed[@]} -ne 0 ]; then
  echo "=== scripts/test.sh: ${#failed[@]} stage(s) failed in $minutes min:"
  for name in "${failed[@]}"; do echo "      $name: build-logs/$name.log"; done
  exit 1
fi
echo "=== scripts/test.sh: every stage passed in $minutes min"
