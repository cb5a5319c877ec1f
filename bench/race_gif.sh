#!/usr/bin/env bash
# The race GIF's speed: lumo-capture --beside MACHINE --gif, run several times, its median wall
# time, how many times real time that is (the race's length from its log) and the GIF's SHA-256,
# which no change meant only to go faster may alter. With a second bin dir, both builds run
# interleaved, so a busy machine weighs on both alike.
# Run as: bench/race_gif.sh NEW_BIN_DIR [OLD_BIN_DIR] [RUNS] [MACHINE]
set -euo pipefail
new=$1
old=${2:-}
runs=${3:-9}
beside=${4:-pc8088}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

builds=(new)
[[ -n $old ]] && builds+=(old)
for ((i = 0; i < runs; ++i)); do
  for build in "${builds[@]}"; do
    bin=$new
    [[ $build == old ]] && bin=$old
    start=$(date +%s%N)
    "$bin/lumo-capture" --beside "$beside" --gif "$work/$build.gif" --log "$work/$build.jsonl" \
      --quiet
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/$build.times"
  done
done
for build in "${builds[@]}"; do
  # The race lasts until its slowest side ends.
  raceS=$(grep -o '"t":[0-9.]*,"event":"side-ended"' "$work/$build.jsonl" |
    sed 's/"t":\([0-9.]*\),.*/\1/' | sort -n | tail -n 1)
  wallUs=$(median <"$work/$build.times")
  echo "$build: race ${raceS} s, median wall $((wallUs / 1000)) ms," \
    "$(awk -v r="$raceS" -v w="$wallUs" 'BEGIN { printf "%.0f", r * 1e6 / w }')x real time," \
    "gif $(sha256sum <"$work/$build.gif" | cut -c1-16)"
done
