#!/usr/bin/env bash
# Checks that the whole-show digests see the faults that once slipped past every test. A scratch
# copy of the working tree is built and must pass tests/show/show_digests.sh; then each fault is
# put into the copy on its own, the copy rebuilt, and the digests must fail, naming the runs that
# saw it. The two runs the digests once had (vga-seed0, vga-seed7) are named apart, to show what
# they would have missed. CI does not run this: it builds the programs once and then once a fault.
#
#   tests/show/mutation_check.sh [BUILD_JOBS]
#
# Exit code 0 when the copy passes and every fault is caught, 1 otherwise.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_jobs=${1:-6}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "Copying the working tree to $scratch"
(cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$scratch"

build() {
  cmake --build "$scratch/build" -j "$build_jobs" --target lumo-capture lumo_overlay \
    > "$scratch/build.log" 2>&1 || { tail -n 30 "$scratch/build.log"; exit 1; }
}
echo "Building lumo-capture and the overlay file"
cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_TESTS=OFF \
  -DLUMO_BENCH=OFF > "$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
build

# Runs the digests on the copy; prints the runs that differ and returns the check's status.
digests() {
  local status=0
  bash "$scratch/tests/show/show_digests.sh" check "$scratch/build/bin" > "$scratch/check.log" \
    2>&1 || status=$?
  sed -n '/^Files that differ, by run:/,/^The first lines/p' "$scratch/check.log" |
    sed '1d;$d' > "$scratch/runs.log"
  return "$status"
}

failures=0
echo
echo "Unmutated:"
if digests; then
  echo "  passes: $(tail -n 1 "$scratch/check.log")"
else
  echo "  FAILS before any fault is put in:"
  sed 's/^/  /' "$scratch/check.log" | head -n 40
  exit 1
fi

# In FILE, replaces the one place where the text FROM stands with TO (for each pair given),
# rebuilds, runs the digests and puts the file back.
mutation() {
  local title=$1 file=$2
  shift 2
  echo
  echo "Mutation: $title"
  echo "  in $file"
  cp "$scratch/$file" "$scratch/mutated.orig"
  while [ $# -ge 2 ]; do
    if ! FROM=$1 TO=$2 perl -0pi -e '
        my $n = () = /\Q$ENV{FROM}\E/g;
        die "the text to change stands $n times, not once\n" unless $n == 1;
        s/\Q$ENV{FROM}\E/$ENV{TO}/;' "$scratch/$file"; then
      echo "  NOT APPLIED: the code it changes has moved; update the mutation in $0"
      failures=$((failures + 1))
      cp "$scratch/mutated.orig" "$scratch/$file"
      return
    fi
    shift 2
  done
  build
  if digests; then
    echo "  NOT CAUGHT: every digest still matches"
    failures=$((failures + 1))
  else
    echo "  caught; the runs whose files differ:"
    sed 's/^  /    /' "$scratch/runs.log"
    if grep -q '^  vga-seed[07]:' "$scratch/runs.log"; then
      echo "  the two runs of the old digests see it too"
    else
      echo "  the two runs of the old digests (vga-seed0, vga-seed7) do not see it"
    fi
  fi
  cp "$scratch/mutated.orig" "$scratch/$file"
}

mutation "software floating point costs 29 times the coprocessor's, not 30" \
  pc/clock.cpp \
  "kSoftwareFloatFactor = 30;" \
  "kSoftwareFloatFactor = 29;"

mutation "one more white pixel on the hummingbird card of an EGA with 128 KB" \
  framework/screen.cpp \
  "  OutTextXY(mid, 200, detected);
  WaitKeyOrQuit();" \
  "  OutTextXY(mid, 200, detected);
  if (kb == 128) PutPixel(mid, 300, 15);
  WaitKeyOrQuit();"

# Four seconds into the wriggling mass, one of its pixels takes the neighbouring colour index: the
# same work as before, so only the picture can tell.
mutation "one pixel of another colour four seconds into the wriggling mass" \
  effects/graphic_manipulation/worm_and_wriggling_mass.cpp \
  '#include "pc/console.h"' \
  '#include "pc/clock.h"
#include "pc/console.h"' \
  "  PutPixel(x, y, c);
}

void WrigglingMassState::Pass() {" \
  "  static const uint64_t firstMicros = EmulatedMicros();
  static bool flipped = false;
  const bool flip = !flipped && EmulatedMicros() - firstMicros >= 4'000'000;
  flipped = flipped || flip;
  PutPixel(x, y, flip ? static_cast<uint16_t>(c ^ 1) : c);
}

void WrigglingMassState::Pass() {"

# The crt model's colours: only the runs at 4:3 through the monitor see them.
mutation "EGA colour 20 shown as colour 4 by the crt monitor" \
  host/monitor_crt.cpp \
  "    const Rgb rgb = EgaColourToRgb(palette.colors[i]);" \
  "    const Rgb rgb = EgaColourToRgb(palette.colors[i] == 20 ? 4 : palette.colors[i]);"

mutation "green one step brighter at its first level on the crt monitor" \
  host/monitor_crt.cpp \
  "static_cast<uint8_t>(rgb.g / 85)," \
  "static_cast<uint8_t>(rgb.g == 85 ? 2 : rgb.g / 85),"

# Drawn seven seconds into the item: only a run that holds it longer sees it.
mutation "another outline colour on the seventieth slow-motion bar" \
  effects/random_objects/bars_in_slow_motion.cpp \
  "  ShowCaption(\"3-D BARS IN SLOW MOTION\");
  do {" \
  "  ShowCaption(\"3-D BARS IN SLOW MOTION\");
  int bars = 0;
  do {" \
  "    SetColor(RandomColour());" \
  "    const auto colour = RandomColour();
    SetColor(++bars == 70 ? static_cast<uint16_t>(colour ^ 1) : colour);"

echo
if [ "$failures" -ne 0 ]; then
  echo "$failures of the mutations were not applied or not caught"
  exit 1
fi
echo "Every mutation was caught, and the unmutated copy passes."
