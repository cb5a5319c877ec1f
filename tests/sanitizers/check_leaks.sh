#!/usr/bin/env bash
# The sanitizer build's leak suppressions, both ways: a deliberate leak of ours still fails under
# them, and lumo in a window (under Xvfb, left with Esc) exits 0 with them although libdbus leaks.
#
#   tests/sanitizers/check_leaks.sh BIN_DIR SUPPRESSIONS    (exit 77: Xvfb or xdotool missing)
set -uo pipefail
bin=${1:?the directory of the sanitizer build programs}
suppressions=${2:?the suppression file}
export LSAN_OPTIONS="suppressions=$suppressions"
export ASAN_OPTIONS="detect_leaks=1"
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if "$bin/lumo_fixture_leak" 2> "$work/leak.err"; then
  echo "a leak of our own passed the leak check under the suppressions"
  exit 1
fi
grep -q "detected memory leaks" "$work/leak.err" || {
  echo "the deliberate leak failed, but not by the leak check:"
  cat "$work/leak.err"
  exit 1
}

command -v Xvfb > /dev/null && command -v xdotool > /dev/null || {
  echo "Xvfb and xdotool are needed for the window run"
  exit 77
}
# An X server of the test's own, on the display number it picks and names (-displayfd): a number
# chosen here could be taken by another X server before this one starts.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
xvfb=$!
read -r -t 60 number < "$work/display" || { echo "Xvfb did not start"; exit 1; }
display=":$number"
# The CPU renderer, as the player's own tests use it: Mesa's software GL leaks too, from code it
# unloads before the leak check runs, where no suppression can name it. The show from its start
# (the last items leave graphics mode at once and would never open the window), with a home of
# the test's own, so no settings file of the user's is read or written and no first-start card
# waits for the key.
HOME=$work XDG_CONFIG_HOME=$work/config DISPLAY=$display SDL_VIDEODRIVER=x11 \
  SDL_RENDER_DRIVER=software timeout 120 "$bin/lumo" --no-warning > "$work/lumo.out" \
  2> "$work/lumo.err" &
lumo=$!
# Esc once the window is shown; lumo may close it before xdotool has let go of the key, which
# xdotool reports as an error, so whether Esc was taken is told by lumo's ending.
if ! DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Lumo' \
  > "$work/window" 2> /dev/null; then
  echo "lumo showed no window within a minute:"
  kill "$lumo" 2> /dev/null
  wait "$lumo"
  cat "$work/lumo.err"
  exit 1
fi
DISPLAY=$display xdotool windowfocus --sync "$(head -n 1 "$work/window")" key Escape \
  > /dev/null 2>&1
wait "$lumo"
code=$?
if [ "$code" -ne 0 ] || grep -q "LeakSanitizer" "$work/lumo.err"; then
  echo "lumo left with Esc exited $code under the suppressions:"
  cat "$work/lumo.err"
  exit 1
fi
echo "a leak of ours fails; lumo in a window exits 0"
