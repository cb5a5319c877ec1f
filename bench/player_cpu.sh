#!/usr/bin/env bash
# The player's CPU use under Xvfb, waiting for a key and drawing unpaced at the default speed, in
# the default 960x720 window and in a window covering a 1920x1080 screen.
# Usage: bench/player_cpu.sh [BUILD_DIR [SECONDS]]
# (targets: under 1 % waiting; drawing under 8 % at 960x720, under 20 % at 1920x1080; with the
# crt monitor at 1920x1080 under 2 % waiting and under 12 % drawing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
program="$build/bin/bench_player_cpu"
[[ -x "$program" ]] || { echo "build $program first (scripts/build.sh $build)" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

number=$((200 + $$ % 100))
while [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp -noreset > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null || true' EXIT
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.05; done

for size in 960x720 1920x1080; do
  DISPLAY=":$number" SDL_VIDEODRIVER=x11 "$program" both "$seconds" "$size"
done
DISPLAY=":$number" SDL_VIDEODRIVER=x11 "$program" both "$seconds" 1920x1080 crt
