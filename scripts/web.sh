#!/usr/bin/env bash
# Builds the show for web browsers into build-web/ and leaves a self-contained static site in
# build-web/site/ (index.html, its scripts and style, lumo.js and lumo.wasm, the manifest, its icons
# and the service worker that keeps them for offline visits; nothing is fetched from elsewhere). Installs the Debian packages it needs first, only those missing, and fetches the
# sources of Debian's zlib and libpng once (into build-web/sources/).
#
#   scripts/web.sh                build the site
#   scripts/web.sh serve [PORT]   build it, then serve it on http://127.0.0.1:PORT/ (default 8087)
#   scripts/web.sh bench          build it, then run the kernel benchmark compiled to wasm in node
#                                 and natively, one line a workload: native ns, wasm ns, ratio,
#                                 then the highest and the median ratio
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web

# zlib1g and libpng16-16 are what the native build links; their sources are fetched below, and
# dpkg-dev unpacks them.
packages=(emscripten cmake g++ make hershey-fonts-data libhersheyfont-dev zlib1g libpng16-16
  dpkg-dev)
# A Node.js installed from elsewhere serves as well as Debian's.
command -v node > /dev/null || packages+=(nodejs)
scripts/apt_install.sh "${packages[@]}"

# Debian's emscripten finds its JavaScript helpers (acorn, terser) through Node's module path.
export NODE_PATH=/usr/share/nodejs

# The stroke fonts are made by the native font embedder, as in the native build.
mkdir -p "$out/fonts"
if [ ! -x "$out/fonts/font_embed" ] || [ tools/build/font_embed.cpp -nt "$out/fonts/font_embed" ]; then
  g++ -std=c++20 -O1 -I. tools/build/font_embed.cpp -lhersheyfont -o "$out/fonts/font_embed"
fi
if [ ! -s "$out/fonts/stroke_fonts.cpp" ] || [ "$out/fonts/font_embed" -nt "$out/fonts/stroke_fonts.cpp" ]; then
  "$out/fonts/font_embed" "$out/fonts/stroke_fonts.cpp" \
    rowmans SmallStrokes 2 rowmant TriplexStrokes 1 gothiceng GothicStrokes 4
fi

# So are the extended-precision cosine and sine tables: the x87 library's own results, which
# WebAssembly's binary128 long double could not reproduce.
mkdir -p "$out/turns"
if [ ! -x "$out/turns/turn_tables" ] || [ tools/build/turn_tables.cpp -nt "$out/turns/turn_tables" ] ||
  [ effects/common/turn_tables.h -nt "$out/turns/turn_tables" ]; then
  g++ -std=c++20 -O1 -I. tools/build/turn_tables.cpp -o "$out/turns/turn_tables"
fi
if [ ! -s "$out/turns/turn_tables.cpp" ] || [ "$out/turns/turn_tables" -nt "$out/turns/turn_tables.cpp" ]; then
  "$out/turns/turn_tables" "$out/turns/turn_tables.cpp"
fi

# Debian's own zlib and libpng, the releases the native build links, so that the PNG writer
# compiled into the module deflates a picture to the bytes lumo-capture writes. They are fetched
# once as Debian source packages (patches applied) through a private apt configuration: deb-src
# entries for the archives this system installs from, with lists and cache under $out/apt.
apt_dir=$PWD/$out/apt
sources_dir=$PWD/$out/sources
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts" -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)" -q)

# The system's Debian archives, as deb-src lines: one-line entries and deb822 stanzas whose suite
# is this release's own, its updates or its security updates.
debian_source_lines() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  local suites="^${codename}(-updates|-security)?\$"
  local lists=() stanzas=() file
  [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list; do [ -f "$file" ] && lists+=("$file"); done
  for file in /etc/apt/sources.list.d/*.sources; do [ -f "$file" ] && stanzas+=("$file"); done
  if [ ${#lists[@]} -gt 0 ]; then
    awk -v suites="$suites" '$1 == "deb" {
        fields = $0; gsub(/\[[^]]*\]/, "", fields); split(fields, f, " ")
        if (f[3] ~ suites) { line = $0; sub(/^deb/, "deb-src", line); print line } }' "${lists[@]}"
  fi
  for file in "${stanzas[@]}"; do
    awk -v suites="$suites" '
      function flush(  n, m, i, j, u, s) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          n = split(uris, u, " "); m = split(suite, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) if (s[j] ~ suites)
            print "deb-src" (key ~ /^\// ? " [signed-by=" key "]" : "") " " u[i] " " s[j] " " parts
        }
        types = uris = suite = parts = key = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { next }
      { name = tolower($1); sub(/:$/, "", name); $1 = ""; sub(/^[ \t]+/, ""); value = $0
        if (name == "types") types = value; else if (name == "uris") uris = value
        else if (name == "suites") suite = value; else if (name == "components") parts = value
        else if (name == "signed-by") key = value
        else if (name == "enabled") enabled = tolower(value) }
      END { flush() }' "$file"
  done
}

# Unpacks the source of a binary package into $sources_dir/NAME (NAME printed): the very version
# installed, or, when the archive no longer has it, the newest it has of the same upstream
# release (a Debian revision changes patches, not the compressor).
fetch_debian_source() {
  local binary=$1:$(dpkg --print-architecture) name version upstream
  name=$(dpkg-query -W -f='${source:Package}' "$binary")
  version=$(dpkg-query -W -f='${source:Version}' "$binary")
  if [ -f "$sources_dir/$name.wanted" ] && [ "$(cat "$sources_dir/$name.wanted")" = "$version" ] &&
    [ -d "$sources_dir/$name" ]; then
    echo "$name"
    return
  fi
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  debian_source_lines > "$apt_dir/sources.list"
  if [ ! -s "$apt_dir/sources.list" ]; then
    echo "scripts/web.sh: no Debian archive in /etc/apt to fetch the source of $name from" >&2
    exit 1
  fi
  apt-get "${apt_options[@]}" update > "$apt_dir/update.log" 2>&1 || {
    cat "$apt_dir/update.log" >&2; exit 1; }
  upstream=${version#*:}
  upstream=${upstream%-*}
  local candidates=("$version")
  while read -r other; do
    local bare=${other#*:}
    [ "$other" != "$version" ] && [ "${bare%-*}" = "$upstream" ] && candidates+=("$other")
  done < <(apt-cache "${apt_options[@]}" showsrc "$name" 2>/dev/null |
    sed -n "s/^Version: //p" | sort -u -r -V)
  local work="$sources_dir/$name.fetching"
  for candidate in "${candidates[@]}"; do
    rm -rf "$work"
    mkdir -p "$work"
    if (cd "$work" && apt-get "${apt_options[@]}" source "$name=$candidate") > "$work.log" 2>&1
    then
      [ "$candidate" = "$version" ] ||
        echo "scripts/web.sh: $name $version is no longer in the archive; using $candidate" >&2
      rm -rf "${sources_dir:?}/$name"
      mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$sources_dir/$name"
      echo "$candidate" > "$sources_dir/$name.fetched"
      echo "$version" > "$sources_dir/$name.wanted"
      rm -rf "$work" "$work.log"
      echo "$name"
      return
    fi
  done
  cat "$work.log" >&2
  echo "scripts/web.sh: cannot fetch the source of $name $version (tried ${candidates[*]})" >&2
  exit 1
}

mkdir -p "$sources_dir"
zlib_name=$(fetch_debian_source zlib1g)
png_name=$(fetch_debian_source libpng16-16)

emcmake cmake -S web -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DLUMO_FONT_SOURCE="$PWD/$out/fonts/stroke_fonts.cpp" \
  -DLUMO_TURN_TABLE_SOURCE="$PWD/$out/turns/turn_tables.cpp" \
  -DLUMO_ZLIB_SOURCE_DIR="$sources_dir/$zlib_name" \
  -DLUMO_PNG_SOURCE_DIR="$sources_dir/$png_name" > "$out/configure.log"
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
