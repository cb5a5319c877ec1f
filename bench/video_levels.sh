#!/bin/sh
# Whether whole-show MP4s keep to the H.264 level they declare: each size is recorded, and its
# packets are run through the decoder's buffer of that level (High profile: the rate and the
# buffer a quarter above table A-1's), which starts full and fills at the level's rate. Prints,
# for each size, the level, the least the buffer held before a frame (negative: an overrun),
# and the busiest second's bits against the level's rate.
#
#   bench/video_levels.sh BIN_DIR WORK_DIR [SIZE...]
set -eu
bin=$1
work=$2
shift 2
sizes=${*:-"1280x700 960x720 1280x960 1920x1440 2560x1400"}
mkdir -p "$work"

for size in $sizes; do
  file=$work/show-$size.mp4
  "$bin/lumo-capture" --quiet --hold 2 --size "$size" --video "$file"
  level=$(ffprobe -v error -select_streams v -show_entries stream=level -of csv=p=0 "$file")
  ffprobe -v error -select_streams v -show_entries packet=dts_time,size -of csv=p=0 "$file" |
    awk -F, -v level="$level" -v size="$size" '
      BEGIN {
        # Main-profile MaxBR and MaxCPB in 1000 bits, by level times ten.
        split("30 31 32 40 41 42 50 51 52 60 61 62", L, " ")
        split("10000 14000 20000 20000 50000 50000 135000 240000 240000 240000 480000 800000", R, " ")
        split("10000 14000 20000 25000 62500 62500 135000 240000 240000 240000 480000 800000", B, " ")
        for (i = 1; i <= 12; ++i) if (L[i] == level) { rate = R[i] * 1250; buffer = B[i] * 1250 }
        fill = buffer; least = buffer
      }
      {
        t = $1 + 0; bits = $2 * 8
        if (NR > 1) { fill += rate * (t - last); if (fill > buffer) fill = buffer }
        if (fill - bits < least) least = fill - bits
        fill -= bits; last = t
        second = int(t); inSecond[second] += bits; if (inSecond[second] > busiest) busiest = inSecond[second]
      }
      END {
        printf "%s level %.1f: least left %.1f of %.1f Mbit; busiest second %.1f Mbit of %.1f Mbit/s\n",
          size, level / 10, least / 1e6, buffer / 1e6, busiest / 1e6, rate / 1e6
      }'
done
