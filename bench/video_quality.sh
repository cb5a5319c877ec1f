#!/bin/sh
# Picture quality of the videos, item by item, against the lossless picture stored at the same
# size: for each size and codec, the RGB PSNR of the worst frame and of the whole item, and the
# 4:2:0 ceiling (the lossless picture put through 4:2:0 alone, no codec). The decoded colours are
# widened back to every pixel two ways: each colour sample over its own two-by-two block, which
# is exact for the stored multiples, and with bilinear interpolation between samples, as most
# browsers do.
#
#   bench/video_quality.sh BIN_DIR WORK_DIR [SIZE...]
#
# prints one line a size, codec and item:
#   size codec item block-worst-dB block-mean-dB bilinear-worst-dB bilinear-mean-dB bytes seconds
# Needs ffmpeg's command-line tools.
set -eu
bin=$1
work=$2
shift 2
sizes=${*:-"1280x700 2560x1400 1920x1440"}
items=${ITEMS:-"lost-ellipses scribbles self-destructing-lines flooded-bars laser-line-fantasy saturn-and-moons"}
mkdir -p "$work"

# The frame-by-frame RGB PSNR of $1 against $2, colour widened by $3: "worst mean".
psnr1() {
  ffmpeg -nostdin -v error -i "$1" -i "$2" -lavfi \
    "[0:v]settb=1/1000,setpts=N,scale=in_color_matrix=bt601:in_range=tv:flags=$3+full_chroma_int+accurate_rnd,format=gbrp[a];[1:v]settb=1/1000,setpts=N,format=gbrp[b];[a][b]psnr=stats_file=$work/psnr.log" \
    -fps_mode passthrough -f null - 2>/dev/null
  awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^mse_avg:/) { split($i, v, ":"); m = v[2] + 0;
           s += m; n += 1; if (m > worst) worst = m } }
       END {
             w = worst > 0 ? 10 * log(255 * 255 / worst) / log(10) : 99;
             a = s > 0 ? 10 * log(255 * 255 / (s / n)) / log(10) : 99;
             printf "%.1f %.1f", w, a }' "$work/psnr.log"
}

psnr() {
  echo "$(psnr1 "$1" "$2" neighbor) $(psnr1 "$1" "$2" bilinear)"
}

for size in $sizes; do
  for item in $items; do
    base=$work/$item-$size
    "$bin/lumo-capture" --quiet --from "$item" --to "$item" --hold 2 --size "$size" \
      --video "$base.mkv"
    # The 4:2:0 ceiling: the exact picture through 4:2:0 and back, losslessly coded.
    ffmpeg -nostdin -v error -y -i "$base.mkv" -vf \
      "scale=out_color_matrix=bt601:out_range=tv:flags=area+accurate_rnd,format=yuv420p" \
      -c:v libx264 -qp 0 -preset ultrafast -fps_mode passthrough "$base-420.mkv"
    echo "$size 420 $item $(psnr "$base-420.mkv" "$base.mkv") - -"
    for ext in mp4 webm; do
      start=$(date +%s.%N)
      "$bin/lumo-capture" --quiet --from "$item" --to "$item" --hold 2 --size "$size" \
        --video "$base.$ext"
      end=$(date +%s.%N)
      echo "$size $ext $item $(psnr "$base.$ext" "$base.mkv") $(stat -c %s "$base.$ext")" \
        "$(echo "$end - $start" | bc)"
    done
  done
done
