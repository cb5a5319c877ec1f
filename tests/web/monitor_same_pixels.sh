#!/usr/bin/env bash
# The monitor models give the same pixels natively and in WebAssembly: builds
# tests/web/monitor_digest.cpp with Debian's emscripten (with and without 128-bit SIMD, as the
# page and a plain build would be) and compares its digests under node with the native program's.
# Usage: monitor_same_pixels.sh NATIVE_DIGEST_PROGRAM WORK_DIR. Exit 77 (skipped) without emcc.
set -euo pipefail
native=$1
work=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v em++ > /dev/null || ! command -v node > /dev/null; then
  echo "em++ or node is missing: skipped"
  exit 77
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # Debian's emscripten finds its node modules there
# Each build tree's run of this test (test.sh has three) compiles the same files with the same
# flags: when the build goes through ccache, emscripten's clang does too, and only the first
# compiles.
if [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ] && command -v ccache > /dev/null; then
  export EM_COMPILER_WRAPPER=ccache
fi
mkdir -p "$work"
"$native" > "$work/native.txt"
sources=("$source/tests/web/monitor_digest.cpp" "$source/host/monitor.cpp"
  "$source/host/monitor_crt.cpp" "$source/host/scaler.cpp" "$source/host/ega_colour.cpp")
status=0
for variant in simd plain; do
  flags=(-std=c++20 -O2 -I"$source" -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
    -Wall -Wextra -Wconversion -Wno-sign-conversion -Werror)
  [ "$variant" = simd ] && flags+=(-msimd128)
  [ "$variant" = plain ] && flags+=(-DLUMO_PORTABLE_VECTORS)
  em++ "${flags[@]}" "${sources[@]}" -o "$work/monitor_digest_$variant.js"
  node --no-experimental-fetch "$work/monitor_digest_$variant.js" > "$work/wasm_$variant.txt"
  if diff -u "$work/native.txt" "$work/wasm_$variant.txt"; then
    echo "wasm ($variant): the same $(wc -l < "$work/native.txt") digests as native"
  else
    status=1
  fi
done
exit $status
