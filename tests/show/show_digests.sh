#!/usr/bin/env bash
# The whole show's outputs, kept as digests: two runs with auto-advance at seeds 0 and 7 write
# their pictures, GIF and log, and every file's SHA-256 must match tests/show/digests/show.sha256.
#
#   tests/show/show_digests.sh check BIN_DIR     compares (a CTest runs this)
#   tests/show/show_digests.sh update BIN_DIR    rewrites the list, for a change meant to alter a picture
set -euo pipefail
mode=${1:?check or update}
bin=${2:?the directory of lumo-capture}
here=$(cd "$(dirname "$0")" && pwd)
expected="$here/digests/show.sha256"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_show() {
  local out="$work/seed$1"
  mkdir -p "$out"
  "$bin/lumo-capture" --hold 2 --seed "$1" --out "$out/pictures" --gif "$out/show.gif" \
    --fps 10 --log "$out/show.jsonl" 2> "$work/errors$1" ||
    { echo "lumo-capture failed at seed $1:"; cat "$work/errors$1"; return 1; }
}
run_show 0 & first=$!
run_show 7 & second=$!
wait "$first" && wait "$second"
(cd "$work" && find seed0 seed7 -type f | LC_ALL=C sort | xargs sha256sum) > "$work/actual"

if [ "$mode" = update ]; then
  cp "$work/actual" "$expected"
  echo "wrote $(wc -l < "$expected") digests to $expected"
  exit 0
fi
if ! diff -u "$expected" "$work/actual" > "$work/diff"; then
  echo "The whole show's outputs changed ($(grep -c '^[-+][0-9a-f]' "$work/diff") lines differ):"
  head -n 40 "$work/diff"
  echo "If the change is meant to alter a picture: tests/show/show_digests.sh update BIN_DIR"
  exit 1
fi
echo "all $(wc -l < "$expected") outputs byte-identical"
