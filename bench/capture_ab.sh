#!/usr/bin/env bash
# Whole-process wall time of lumo-capture in two builds, measured in interleaved pairs so that a
# shared machine's changing load falls on both alike. Each round runs hyperfine on the old build
# and the new one, a few runs each, and takes both medians; the report gives the median of the
# rounds' medians for each build and the median and range of the rounds' old/new ratios (above 1
# the new build is faster). The outputs of both builds' last runs are compared byte for byte.
# Run as: bench/capture_ab.sh OLD_BIN_DIR NEW_BIN_DIR MODE [ROUNDS]
#   MODE: render (--hold 2), out (--out DIR), gif (--gif FILE, 10 fps), or any other word, whose
#   lumo-capture options then come from $LUMO_AB_ARGS (an output file in it is written as
#   @OUT@, which becomes a path of each build's own).
set -euo pipefail
old=$1
new=$2
mode=$3
rounds=${4:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

options_for() {  # build name -> the options of one run
  local out=$work/$1
  case $mode in
    render) echo "--hold 2" ;;
    out) echo "--hold 2 --out $out" ;;
    gif) echo "--hold 2 --gif $out.gif" ;;
    *) echo "${LUMO_AB_ARGS//@OUT@/$out}" ;;
  esac
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/times-old"
: >"$work/times-new"
: >"$work/ratios"
for ((round = 0; round < rounds; ++round)); do
  # Each build's --prepare empties its own PNG folder, which lumo-capture wants new or empty.
  hyperfine -N --style none --warmup 1 --runs 3 --export-json "$work/round.json" \
    --prepare "rm -rf $work/old" --prepare "rm -rf $work/new" \
    "$old/lumo-capture $(options_for old)" "$new/lumo-capture $(options_for new)" >/dev/null 2>"$work/hyperfine.log" ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
  python3 - "$work" <<'EOF'
import json, sys
work = sys.argv[1]
results = json.load(open(f"{work}/round.json"))["results"]
old, new = (r["median"] for r in results)
open(f"{work}/times-old", "a").write(f"{old}\n")
open(f"{work}/times-new", "a").write(f"{new}\n")
open(f"{work}/ratios", "a").write(f"{old / new}\n")
EOF
done

oldMedian=$(median <"$work/times-old")
newMedian=$(median <"$work/times-new")
ratio=$(median <"$work/ratios")
low=$(sort -g "$work/ratios" | head -1)
high=$(sort -g "$work/ratios" | tail -1)
printf '%s: old %.3f s, new %.3f s, old/new %.2f [%.2f-%.2f] over %d rounds\n' \
  "$mode" "$oldMedian" "$newMedian" "$ratio" "$low" "$high" "$rounds"
# The last run's outputs of both builds: a folder of PNGs, or a file per build (old.gif, new.gif).
for output in "$work"/old "$work"/old.*; do
  [[ -e $output ]] || continue
  twin=$work/new${output#"$work"/old}
  if diff -r -q "$output" "$twin" >/dev/null; then
    echo "$(basename "$twin"): byte-identical in both builds"
  else
    echo "$(basename "$twin"): the builds' outputs differ"
  fi
done
