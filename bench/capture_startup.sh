#!/usr/bin/env bash
# Start-up of lumo-capture's non-video modes against another build: the median wall time of many
# runs that stop at once (--stop-after 0.01) and their peak memory, in the render, PNG and GIF
# modes, and how many shared libraries each program loads.
# Run as: bench/capture_startup.sh NEW_BIN_DIR OLD_BIN_DIR [RUNS]
set -euo pipefail
new=$1
old=$2
runs=${3:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for mode in render png gif; do
  case $mode in
    render) extra=() ;;
    png) extra=(--out "$work/png") ;;
    gif) extra=(--gif "$work/show.gif") ;;
  esac
  for build in old new; do
    bin=$old
    [[ $build == new ]] && bin=$new
    : >"$work/times"
    : >"$work/peaks"
    for ((i = 0; i < runs; ++i)); do
      start=$(date +%s%N)
      /usr/bin/time -o "$work/peak" -f "%M" "$bin/lumo-capture" --stop-after 0.01 \
        "${extra[@]}" >/dev/null 2>&1
      end=$(date +%s%N)
      echo $(((end - start) / 1000)) >>"$work/times"
      cat "$work/peak" >>"$work/peaks"
    done
    echo "$mode $build: $(median <"$work/times") us median, $(median <"$work/peaks") KB peak"
  done
done
for build in old new; do
  bin=$old
  [[ $build == new ]] && bin=$new
  echo "$build: $(ldd "$bin/lumo-capture" | wc -l) shared libraries"
done
