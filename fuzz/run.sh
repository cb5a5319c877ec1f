#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a bounded number of inputs from its seed corpus. Exit 77 (skipped) without clang.
# Usage: fuzz/run.sh BUILD_DIR [RUNS]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
runs=${2:-200000}
clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ is not installed; fuzzing skipped"
  exit 77
fi
out="$build/fuzz"
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -I"$source" -Igenerated -DLUMO_VERSION='"fuzz"')
# The default and the clang build trees both run this: when the build goes through ccache, so do
# these compiles, with the same command line in either tree (run from the tree, the generated
# headers by a relative path, the working directory left out of the hash), and only the first
# compiles. Each file is compiled once, for every fuzzer that links it.
compiler=("$clang")
if [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ] && command -v ccache > /dev/null; then
  compiler=(env CCACHE_NOHASHDIR=1 ccache "$clang")
fi
mkdir -p "$out/objects"
object() { echo "$out/objects/$(basename "$1" .cpp).o"; }
sources=(fuzz/fuzz_key_script.cpp fuzz/fuzz_overlay_check.cpp fuzz/fuzz_options.cpp
  app/capture/key_script.cpp pc/overlay_file.cpp pc/sha256.cpp app/capture/options.cpp
  app/capture/span.cpp host/video_format.cpp host/window_keys.cpp host/monitor.cpp
  host/monitor_crt.cpp host/scaler.cpp host/ega_colour.cpp)
for file in "${sources[@]}"; do
  (cd "$build" && "${compiler[@]}" "${flags[@]}" -c "$source/$file" -o "$(object "$file")")
done
link() {
  local target=$1
  shift
  local objects=()
  for file in "$@"; do objects+=("$(object "$file")"); done
  "$clang" -fsanitize=fuzzer,address,undefined -o "$out/$target" "${objects[@]}" \
    -L"$build/bin" -llumo -Wl,-rpath,"$build/bin"
}
link fuzz_key_script fuzz/fuzz_key_script.cpp app/capture/key_script.cpp
link fuzz_overlay_check fuzz/fuzz_overlay_check.cpp pc/overlay_file.cpp pc/sha256.cpp
# The option parser also names the show's items, which come from the core library.
link fuzz_options fuzz/fuzz_options.cpp app/capture/options.cpp app/capture/key_script.cpp \
  app/capture/span.cpp host/video_format.cpp host/window_keys.cpp host/monitor.cpp \
  host/monitor_crt.cpp host/scaler.cpp host/ega_colour.cpp
for target in options key_script overlay_check; do
  work="$out/corpus-$target"
  rm -rf "$work"
  cp -r "$source/fuzz/corpus/$target" "$work"
  echo "fuzz_$target: $runs runs"
  "$out/fuzz_$target" -runs="$runs" -max_len=4096 -timeout=10 -error_exitcode=1 \
    -artifact_prefix="$out/" "$work" > "$out/$target.log" 2>&1 || {
    tail -40 "$out/$target.log"
    exit 1
  }
  tail -1 "$out/$target.log"
done
