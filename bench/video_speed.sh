#!/usr/bin/env bash
# The whole-show video encode, side by side with another build: wall time, peak memory and size
# of the MP4 and the WebM at 960x720, each run three times in turn (medians reported), on every
# core and on two (taskset -c 0,1). Also checks that the new build's files are the same bytes on
# 1, 4 and all cores. CORE_SETS="0-14" (taskset lists) and EXTS="mp4" choose
# other core sets and formats, RUNS the number of runs, ITEM=laser-line-fantasy one item instead
# of the show, ARGS the other options (default --hold 2) and DIGEST_CORES="2 2-5 2-14" the core
# sets of the bytes check.
# Run as: bench/video_speed.sh NEW_BIN_DIR OLD_BIN_DIR [OUT_DIR]
set -euo pipefail
new=$1
old=$2
out=${3:-$(mktemp -d)}
mkdir -p "$out"
runs=${RUNS:-3}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One run: prints "seconds peak_kB bytes".
one() {
  local bin=$1 cores=$2 file=$3
  /usr/bin/time -o "$out/time.txt" -f "%e %M" taskset -c "$cores" "$bin/lumo-capture" --quiet \
    "${span[@]}" ${ARGS:---hold 2} --size 960x720 --video "$file" >/dev/null 2>&1
  echo "$(tail -1 "$out/time.txt") $(stat -c %s "$file")"
}

all=0-$(($(nproc) - 1))
span=()
[[ -n ${ITEM:-} ]] && span=(--from "$ITEM" --to "$ITEM")
for cores in ${CORE_SETS:-$all 0,1}; do
  for ext in ${EXTS:-mp4 webm}; do
    for build in old new; do : >"$out/$build-$ext-$cores.txt"; done
    for ((i = 0; i < runs; ++i)); do
      for build in old new; do
        bin=$old
        [[ $build == new ]] && bin=$new
        one "$bin" "$cores" "$out/$build.$ext" >>"$out/$build-$ext-$cores.txt"
      done
    done
    for build in old new; do
      t=$(cut -d' ' -f1 "$out/$build-$ext-$cores.txt" | median)
      m=$(cut -d' ' -f2 "$out/$build-$ext-$cores.txt" | median)
      s=$(cut -d' ' -f3 "$out/$build-$ext-$cores.txt" | median)
      echo "$ext cores=$cores $build: ${t} s, $((m / 1024)) MB peak, $s bytes" \
        "(runs: $(cut -d' ' -f1 "$out/$build-$ext-$cores.txt" | tr '\n' ' '))"
    done
  done
done

# The same bytes whatever the number of cores.
for ext in mp4 webm mkv; do
  sums=""
  for cores in ${DIGEST_CORES:-0 0-3 $all}; do
    taskset -c "$cores" "$new/lumo-capture" --quiet --from laser-line-fantasy \
      --to arrays-of-lines --video "$out/cores.$ext" >/dev/null 2>&1
    sums+="$(sha256sum <"$out/cores.$ext" | cut -c1-16) "
  done
  echo "$ext on 1, 4 and all cores: $sums"
done
