#!/usr/bin/env bash
# Builds the show for web browsers into build-web/ and leaves a self-contained static site in
# build-web/site/ (index.html, its script and style, lumo.js and lumo.wasm; nothing is fetched from
# elsewhere). Installs the Debian packages it needs first, only those missing.
#
#   scripts/web.sh                build the site
#   scripts/web.sh serve [PORT]   build it, then serve it on http://127.0.0.1:PORT/ (default 8087)
#   scripts/web.sh bench          build it, then run the kernel benchmark compiled to wasm in node
#                                 and natively, one line a workload: native ns, wasm ns, ratio
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web

packages=(emscripten cmake g++ make hershey-fonts-data libhersheyfont-dev)
# A Node.js installed from elsewhere serves as well as Debian's.
command -v node > /dev/null || packages+=(nodejs)
scripts/apt_install.sh "${packages[@]}"

# Debian's emscripten finds its JavaScript helpers (acorn, terser) through Node's module path.
export NODE_PATH=/usr/share/nodejs

# The stroke fonts are made by the native font embedder, as in the native build.
mkdir -p "$out/fonts"
if [ ! -x "$out/fonts/font_embed" ] || [ tools/font_embed.cpp -nt "$out/fonts/font_embed" ]; then
  g++ -std=c++20 -O1 -I. tools/font_embed.cpp -lhersheyfont -o "$out/fonts/font_embed"
fi
if [ ! -s "$out/fonts/stroke_fonts.cpp" ] || [ "$out/fonts/font_embed" -nt "$out/fonts/stroke_fonts.cpp" ]; then
  "$out/fonts/font_embed" "$out/fonts/stroke_fonts.cpp" \
    rowmans SmallStrokes 2 rowmant TriplexStrokes 1 gothiceng GothicStrokes 4
fi

# So are the extended-precision cosine and sine tables: the x87 library's own results, which
# WebAssembly's binary128 long double could not reproduce.
mkdir -p "$out/turns"
if [ ! -x "$out/turns/turn_tables" ] || [ tools/turn_tables.cpp -nt "$out/turns/turn_tables" ] ||
  [ effects/common/turn_tables.h -nt "$out/turns/turn_tables" ]; then
  g++ -std=c++20 -O1 -I. tools/turn_tables.cpp -o "$out/turns/turn_tables"
fi
if [ ! -s "$out/turns/turn_tables.cpp" ] || [ "$out/turns/turn_tables" -nt "$out/turns/turn_tables.cpp" ]; then
  "$out/turns/turn_tables" "$out/turns/turn_tables.cpp"
fi

emcmake cmake -S web -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DLUMO_FONT_SOURCE="$PWD/$out/fonts/stroke_fonts.cpp" \
  -DLUMO_TURN_TABLE_SOURCE="$PWD/$out/turns/turn_tables.cpp" > "$out/configure.log"
cmake --build "$out" -j "${LUMO_JOBS:-6}"
echo "The site is in $out/site/"

if [ "${1:-}" = bench ]; then
  cmake --build "$out" --target bench_kernel_node -j "${LUMO_JOBS:-6}"
  # The native side: this tree's build/ with its benchmarks, built here if it has none.
  native=${LUMO_NATIVE_BENCH:-build/bin/bench_kernel}
  if [ ! -x "$native" ]; then
    scripts/build.sh build -DLUMO_BENCH=ON
  fi
  "$native" --benchmark_format=json > "$out/bench_native.json"
  # This emscripten's loader takes Node's fetch for a browser's and fails to read the .wasm.
  node --no-experimental-fetch "$out/bench_kernel.js" > "$out/bench_wasm.jsonl"
  exec node bench/web/compare.mjs "$out/bench_native.json" "$out/bench_wasm.jsonl"
fi
if [ "${1:-}" = serve ]; then
  port=${2:-8087}
  echo "Serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec node tests/web/site_server.mjs "$out/site" "$port"
fi
