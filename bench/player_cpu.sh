#!/usr/bin/env bash
# The player's CPU use under Xvfb, waiting for a key and drawing unpaced at the default speed, in
# the default 960x720 window and in a window covering a 1920x1080 screen, sharp and crt; then
# drawing with the window wholly covered and minimised (under openbox), where it should take next
# to nothing. Given a second build, each animated measure runs on it first, then on this one, side
# by side on the same server, so a change is measured against the code before it.
# Usage: bench/player_cpu.sh [BUILD_DIR [SECONDS [BASELINE_BUILD_DIR]]]
# (targets: under 1 % waiting; drawing under 8 % at 960x720, under 20 % at 1920x1080; with the
# crt monitor at 1920x1080 under 2 % waiting and under 12 % drawing; covered or minimised under
# 0.5 %)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
baseline=${3:-}
program="$build/bin/bench_player_cpu"
[[ -x "$program" ]] || { echo "build $program first (scripts/build.sh $build)" >&2; exit 1; }
if [[ -n "$baseline" && ! -x "$baseline/bin/bench_player_cpu" ]]; then
  echo "no $baseline/bin/bench_player_cpu to compare with" >&2
  exit 1
fi
command -v Xvfb > /dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

# Xvfb picks a free display number itself and writes it to the pipe.
numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3> "$numberFile" > /dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $xvfb $wm 2> /dev/null || true; rm -f "$numberFile"' EXIT
for _ in $(seq 200); do [[ -s "$numberFile" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$numberFile")" SDL_VIDEODRIVER=x11

measure() {
  if [[ -n "$baseline" ]]; then
    "$baseline/bin/bench_player_cpu" "$@" | sed 's/^/before  /'
    "$program" "$@" | sed 's/^/now     /'
  else
    "$program" "$@"
  fi
}

for size in 960x720 1920x1080; do
  measure both "$seconds" "$size"
done
measure both "$seconds" 1920x1080 crt
"$program" covered "$seconds" 1920x1080
"$program" covered "$seconds" 1920x1080 crt
if command -v openbox > /dev/null && command -v xdotool > /dev/null; then
  openbox --sm-disable > /dev/null 2>&1 &
  wm=$!
  sleep 1
  "$program" minimised "$seconds" 1920x1080
  "$program" minimised "$seconds" 1920x1080 crt
else
  echo "minimised: needs openbox and xdotool" >&2
fi
