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
  -I"$source" -I"$build/generated" -DLUMO_VERSION='"fuzz"')
"$clang" "${flags[@]}" -o "$out/fuzz_key_script" "$source/fuzz/fuzz_key_script.cpp" \
  "$source/app/capture/key_script.cpp"
"$clang" "${flags[@]}" -o "$out/fuzz_overlay_check" "$source/fuzz/fuzz_overlay_check.cpp" \
  "$source/pc/overlay_file.cpp" "$source/pc/sha256.cpp"
# The option parser also names the show's items, which come from the core library.
"$clang" "${flags[@]}" -o "$out/fuzz_options" "$source/fuzz/fuzz_options.cpp" \
  "$source/app/capture/options.cpp" "$source/app/capture/key_script.cpp" \
  "$source/app/capture/span.cpp" "$source/host/video_format.cpp" "$source/host/window_keys.cpp" \
  "$source/host/monitor.cpp" "$source/host/monitor_crt.cpp" "$source/host/scaler.cpp" \
  "$source/host/ega_colour.cpp" \
  -L"$build/bin" -llumo -Wl,-rpath,"$build/bin"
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
