#!/usr/bin/env bash
# The README's figures, measured. Each figure in README.md stands between <!--m:NAME--> and
# <!--/m--> (HTML comments, invisible on the rendered page); this script works them out with the
# capture tool and writes them there, so none is typed in by hand.
#
#   scripts/readme_figures.sh update [BIN_DIR]   measures every figure, also the times and the
#                                                videos (a few minutes, several GB of scratch
#                                                space), remakes the pictures (scripts/pictures.sh)
#                                                and rewrites README.md
#   scripts/readme_figures.sh check [BIN_DIR]    the figures that do not depend on the machine
#                                                (the show's length, the GIF sizes) against
#                                                README.md; a CTest runs this, in a few seconds
set -euo pipefail
mode=${1:?update or check}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${2:-$here/build/bin}" && pwd)
readme="$here/README.md"
capture="$bin/lumo-capture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A figure

# Seconds a command takes, to a tenth.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
# A file's size in decimal units: megabytes whole, kilobytes whole, gigabytes to two places.
mb() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", n / 1e6 }'; }
kb() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", n / 1e3 }'; }
gb() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.2f", n / 1e9 }'; }

# The figures of the machine-independent runs: the whole show to a GIF at 10 frames a second with
# its log, the same at 4:3, and one item as a GIF.
whole=(--quiet --hold 2)
item=(--quiet --hold 2 --from laser-line-fantasy --to laser-line-fantasy --aspect)
figure[gif-seconds]=$(seconds "$capture" "${whole[@]}" --gif "$work/show.gif" --fps 10 \
  --log "$work/show.jsonl")
figure[show-seconds]=$(tail -n 1 "$work/show.jsonl" | sed 's/^{"t":\([0-9.]*\),.*/\1/' |
  awk '{ printf "%.0f", $1 }')
figure[gif-mb]=$(mb "$work/show.gif")
figure[gif-aspect-seconds]=$(seconds "$capture" "${whole[@]}" --aspect --gif "$work/aspect.gif" \
  --fps 10)
figure[gif-aspect-mb]=$(mb "$work/aspect.gif")
figure[item-gif-seconds]=$(seconds "$capture" "${item[@]}" --gif "$work/laser.gif")
figure[item-gif-kb]=$(kb "$work/laser.gif")
rm -f "$work"/*.gif
machine_independent=(show-seconds gif-mb gif-aspect-mb item-gif-kb)

if [ "$mode" = update ]; then
  figure[item-mp4-seconds]=$(seconds "$capture" "${item[@]}" --video "$work/laser.mp4")
  figure[item-mp4-mb]=$(mb "$work/laser.mp4")
  figure[mp4-seconds]=$(seconds "$capture" "${whole[@]}" --video "$work/show.mp4")
  figure[mp4-mb]=$(mb "$work/show.mp4")
  figure[mp4-speed]=$(awk -v t="${figure[mp4-seconds]}" -v s="${figure[show-seconds]}" \
    'BEGIN { printf "%.0f", s / t }')
  "$capture" --quiet --hold 2 --stop-after 60 --video "$work/first60.mp4"
  figure[mp4-first-60-mb]=$(mb "$work/first60.mp4")
  rm -f "$work"/*.mp4
  figure[webm-seconds]=$(seconds "$capture" "${whole[@]}" --video "$work/show.webm")
  figure[webm-mb]=$(mb "$work/show.webm")
  rm -f "$work/show.webm"
  figure[mkv-seconds]=$(seconds "$capture" "${whole[@]}" --video "$work/show.mkv")
  figure[mkv-gb]=$(gb "$work/show.mkv")
  rm -f "$work/show.mkv"
  figure[pictures-seconds]=$(seconds "$here/scripts/pictures.sh" "$bin")
  for name in "${!figure[@]}"; do
    sed -i "s|<!--m:$name-->[^<]*<!--/m-->|<!--m:$name-->${figure[$name]}<!--/m-->|g" "$readme"
  done
  unknown=$(grep -o '<!--m:[a-z0-9-]*-->' "$readme" | sed 's/<!--m:\(.*\)-->/\1/' | sort -u |
    while read -r name; do [ -n "${figure[$name]+x}" ] || echo "$name"; done)
  [ -z "$unknown" ] || { echo "README.md has figures this script does not measure: $unknown" >&2; exit 1; }
  echo "wrote ${#figure[@]} figures into README.md"
  exit 0
fi

stale=0
for name in "${machine_independent[@]}"; do
  found=$(grep -o "<!--m:$name-->[^<]*<!--/m-->" "$readme" | sed 's/<!--m:[^>]*-->\([^<]*\)<!--\/m-->/\1/' | sort -u)
  if [ -z "$found" ]; then
    echo "README.md does not give the figure $name (measured: ${figure[$name]})"
    stale=1
  elif [ "$found" != "${figure[$name]}" ]; then
    echo "README.md gives $name as $(echo $found), measured ${figure[$name]}"
    stale=1
  fi
done
[ "$stale" = 0 ] || { echo "scripts/readme_figures.sh update remeasures them"; exit 1; }
echo "the README's ${#machine_independent[@]} machine-independent figures are current"
