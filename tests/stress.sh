#!/usr/bin/env bash
# The tests under load: while stress-ng keeps twice the machine's cores busy, runs the whole ctest
# of build/ and the browser suite (tests/web/) RUNS times each, the two suites side by side, and
# says how many runs of each passed. A test that fails here even once waits on time somewhere
# instead of on the event it means. Not part of CI: it takes the machine for a long while.
#
#   tests/stress.sh [RUNS] [ctest] [browser]    RUNS defaults to 10, both suites to on
#
# Needs build/ built and the browser suite set up once (tests/web/run.sh, or scripts/test.sh).
# Every run's log is kept in build/stress/; the exit code is 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=10
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(ctest browser)
jobs=${LUMO_JOBS:-$(nproc)}
logs=$PWD/build/stress

[ -x build/bin/lumo-capture ] || { echo "stress: build/ is not built (scripts/build.sh)" >&2; exit 2; }
if [[ " ${suites[*]} " == *" browser "* ]] && { [ ! -d build-web/site ] ||
  [ ! -d tests/web/node_modules ]; }; then
  echo "stress: the browser suite is not set up; run tests/web/run.sh once" >&2
  exit 2
fi
command -v stress-ng > /dev/null || scripts/apt_install.sh stress-ng
rm -rf "$logs"
mkdir -p "$logs"

load=$((2 * $(nproc)))
stress-ng --cpu "$load" --quiet &
stressPid=$!
trap 'kill "$stressPid" 2> /dev/null || true; wait "$stressPid" 2> /dev/null || true' EXIT
echo "stress: $load CPU workers (pid $stressPid); logs in $logs"

# One suite RUNS times; each run's result is a line "pass" or "FAIL" in its tally file.
run_ctest() {
  (cd build && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900 > "$logs/$1.log" 2>&1)
}
run_browser() {
  (cd tests/web && node --test --test-concurrency=4 ./*.test.mjs > "$logs/$1.log" 2>&1)
}
repeat() {
  local suite=$1
  for ((i = 1; i <= runs; i++)); do
    local started=$SECONDS
    if "run_$suite" "$suite-$i"; then result=pass; else result=FAIL; fi
    echo "$result" >> "$logs/$suite.tally"
    echo "stress: $suite run $i of $runs: $result in $((SECONDS - started)) s (load $(cut -d' ' -f1 /proc/loadavg))"
  done
}

pids=()
for suite in "${suites[@]}"; do
  repeat "$suite" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

failed=0
for suite in "${suites[@]}"; do
  passed=$(grep -c '^pass$' "$logs/$suite.tally" || true)
  echo "stress: $suite passed $passed of $runs under a load of $load workers"
  if [ "$passed" -ne "$runs" ]; then
    failed=1
    grep -lE 'FAILED|not ok|Failed' "$logs/$suite"-*.log | sed 's/^/stress:   see /' || true
  fi
done
exit "$failed"
