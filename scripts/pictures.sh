#!/usr/bin/env bash
# Remakes the pictures the README and docs/ show, with the capture tool itself: the animated
# teaser at the top of the README, the whole show's contact sheet and the 4:3 pictures of the
# Pictures section. Run it after a change that alters what the show draws, then look at them.
#
#   scripts/pictures.sh [BIN_DIR]     (default build/bin, as scripts/build.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
capture="$bin/lumo-capture"
out=docs/pictures
[[ -x $capture ]] || { echo "pictures.sh: no $capture; build first (scripts/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The whole show at 4:3, one picture for every key, and the sheet of all of them.
"$capture" --quiet --hold 2 --aspect --out "$work/pictures" --sheet "$out/contact-sheet.png"

# The Pictures section: a few items by name. A stage number picks one stage of an item.
declare -A chosen=(
  [opening-picture]=opening-picture
  [flooded-bars]=flooded-bars
  [elliptical-web]=elliptical-web
  [saturn]=saturn-and-moons
  [quadric-ellipsoid]=quadric-surface-plots-1
  [mandelbrot]=fractal-plots-1
)
for picture in "${!chosen[@]}"; do
  found=("$work"/pictures/[0-9][0-9][0-9][0-9]-"${chosen[$picture]}".png)
  [[ -f ${found[0]} ]] || { echo "pictures.sh: no picture of ${chosen[$picture]}" >&2; exit 1; }
  cp "${found[0]}" "$out/$picture.png"
done

# The same moment on both monitors at 1440x1080, where the crt's scan lines show.
for monitor in sharp crt; do
  "$capture" --quiet --hold 2 --from saturn-and-moons --to saturn-and-moons --aspect \
    --size 1440x1080 --monitor "$monitor" --out "$work/$monitor"
  cp "$work/$monitor"/[0-9][0-9][0-9][0-9]-saturn-and-moons.png "$out/monitor-$monitor.png"
done

# The teaser: about eleven seconds of the ellipse and circle items, a key every 1.4 s.
"$capture" --quiet --hold 1.4 --from pulsating-object --to saturn-and-moons --aspect --fps 12 \
  --gif "$out/teaser.gif"

ls -l "$out"
