#!/usr/bin/env bash
# The whole show's outputs, kept as digests: every machine profile that lumo-capture lists plays
# the show at a seed of its own, writing its pictures, GIF and log; two runs hold each item six
# seconds and one thirty, as long as a viewer usually watches one, so what an item draws late is
# seen too; two answer the plot cards' question. Five show it at 4:3 as a monitor did, sharp and
# through the crt model with and without its mask, on the VGA and on the EGA tube, at 640x480
# (the scan lines merge) and at 1440x1080 (their gaps show). Every
# file's SHA-256 must match tests/show/digests/show.sha256, where each run is a block headed by
# its command line.
#
#   tests/show/show_digests.sh check BIN_DIR     compares (a CTest runs this)
#   tests/show/show_digests.sh update BIN_DIR    rewrites the list, after a change meant to alter
#                                                a picture (its commit says why they changed)
#
# The runs go in parallel, as many at once as there are cores (LUMO_DIGEST_JOBS overrides it).
set -euo pipefail
mode=${1:?check or update}
bin=$(cd "${2:?the directory of lumo-capture}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
expected="$here/digests/show.sha256"
jobs_max=${LUMO_DIGEST_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each run: a name (its directory) and the options that make it. Every run also writes the
# outputs below; its standard output is kept as a file when it prints anything.
outputs="--out pictures --gif show.gif --fps 10 --log show.jsonl --quiet"
runs=(
  "vga-seed0 --hold 2 --seed 0"
  "vga-seed7 --hold 2 --seed 7"
  "ega256 --machine ega256 --hold 2 --seed 1"
  "ega192 --machine ega192 --hold 2 --seed 2"
  "ega128 --machine ega128 --hold 2 --seed 3"
  "ega-bad-memory --machine ega-bad-memory --hold 2 --seed 4"
  "ega64 --machine ega64 --hold 2 --seed 5"
  "egamono --machine egamono --hold 2 --seed 6"
  "cga --machine cga --hold 2 --seed 8"
  "none --machine none --hold 2 --seed 9"
  "pc8088 --machine pc8088 --hold 2 --seed 10"
  "8086-none --machine 8086-none --hold 2 --seed 11"
  "8086-8087 --machine 8086-8087 --hold 2 --seed 12"
  "80186-none --machine 80186-none --hold 2 --seed 13"
  "80186-8087 --machine 80186-8087 --hold 2 --seed 14"
  "v20-none --machine v20-none --hold 2 --seed 15"
  "v20-8087 --machine v20-8087 --hold 2 --seed 16"
  "286-none --machine 286-none --hold 2 --seed 17"
  "286-287 --machine 286-287 --hold 2 --seed 18"
  "386-none --machine 386-none --hold 2 --seed 19"
  "386-287 --machine 386-287 --hold 2 --seed 20"
  "386-387 --machine 386-387 --hold 2 --seed 21"
  "pc486 --machine pc486 --hold 2 --seed 22"
  "ems --machine ems --hold 2 --seed 23"
  "ems-failing --machine ems-failing --hold 2 --seed 24"
  "vga-hold6 --hold 6 --seed 0"
  "pc8088-hold6 --machine pc8088 --hold 6 --seed 10"
  "386-none-hires --machine 386-none --hold 2 --seed 19 --keys 139:y"
  "286-none-hires-fractals --machine 286-none --hold 2 --seed 17 --keys 141:n,215:y"
  "vga-aspect --hold 2 --seed 0 --aspect"
  "vga-crt --hold 2 --seed 0 --aspect --monitor crt"
  "vga-crt-mask-gaps --hold 2 --seed 0 --aspect --monitor crt-mask --size 1440x1080"
  "ega256-crt-gaps --machine ega256 --hold 2 --seed 1 --aspect --monitor crt --size 1440x1080"
  "ega256-crt-mask --machine ega256 --hold 2 --seed 1 --aspect --monitor crt-mask"
  "vga-hold30 --hold 30 --seed 0"
)

# The runs whose key script answers a plot card, with the card's second line and the key the
# answer must be: when the show's timing moves, the script must move with it, or these runs
# would quietly stop answering.
answers=(
  "386-none-hires Of Quadric Surfaces=121"
  "286-none-hires-fractals Of Quadric Surfaces=110"
  "286-none-hires-fractals Of Fractals=121"
)

machines=$("$bin/lumo-capture" --help | sed -n '/^Machines:/,/^$/p' |
  awk 'NR > 1 && NF { print $1 }')
for machine in $machines; do
  found=no
  for entry in "${runs[@]}"; do
    case " $entry " in *" --machine $machine "*) found=yes ;; esac
  done
  if [ "$found" = no ] && [ "$machine" != vga ]; then
    echo "lumo-capture lists machine $machine, which no run of $0 plays"
    exit 1
  fi
done

# Plays one run in a directory of its own and keeps only the digests of what it wrote, and its log
# (a whole GIF is tens of megabytes).
run_show() {
  local name=$1
  shift
  local dir="$work/runs/$name" code=0
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  (cd "$dir" && "$bin/lumo-capture" "$@" $outputs > stdout 2> "$work/$name.err") || code=$?
  [ -s "$dir/stdout" ] || rm -f "$dir/stdout"
  # 1 is the show's own start-up refusal; anything else but 0 is a failure of the tool, and so is
  # a sanitizer's report in the sanitizer build (one that recovers exits 0).
  if [ "$code" -ne 0 ] && [ "$code" -ne 1 ] ||
    grep -q "runtime error\|AddressSanitizer\|LeakSanitizer" "$work/$name.err"; then
    echo "lumo-capture failed in run $name (exit $code):" > "$work/$name.failed"
    cat "$work/$name.err" >> "$work/$name.failed"
  fi
  (cd "$work/runs" && find "$name" -type f | LC_ALL=C sort | xargs sha256sum) > "$work/$name.sha256"
  if [ -f "$dir/show.jsonl" ]; then mv "$dir/show.jsonl" "$work/$name.jsonl"; fi
  rm -rf "$dir"
}

started=$(date +%s.%N)
# The long runs first, so that the short ones fill the cores while they finish.
for pass in long short; do
  for entry in "${runs[@]}"; do
    case "$entry" in *"--hold 6"* | *"--hold 30"* | *"--keys"* | *"--size"*) kind=long ;; *) kind=short ;; esac
    [ "$kind" = "$pass" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
    # shellcheck disable=SC2086
    run_show $entry &
  done
done
wait
seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
if compgen -G "$work/*.failed" > /dev/null; then
  cat "$work"/*.failed
  exit 1
fi

for answer in "${answers[@]}"; do
  name=${answer%% *}
  rest=${answer#* }
  card=${rest%=*}
  key=${rest##*=}
  read_key=$(awk -v card="\"second\":\"$card\"" '
    index($0, "\"event\":\"card\"") && index($0, card) { seen = 1; next }
    seen && index($0, "\"event\":\"key-read\"") { sub(/.*"key":/, ""); sub(/}.*/, ""); print; exit }
  ' "$work/$name.jsonl")
  if [ "$read_key" != "$key" ]; then
    echo "run $name: the key read at the card \"$card\" is ${read_key:-none}, not $key;"
    echo "move the times of its key script to where the card now waits"
    exit 1
  fi
done

{
  echo "# The whole show's outputs, one block a run: the command that makes it, run in the"
  echo "# block's directory, then the SHA-256 of every file it writes. After a change meant to"
  echo "# alter a picture, rewrite it with: tests/show/show_digests.sh update BIN_DIR"
  for entry in "${runs[@]}"; do
    name=${entry%% *}
    echo
    echo "# $name: lumo-capture ${entry#* } $outputs"
    cat "$work/$name.sha256"
  done
} > "$work/actual"

if [ "$mode" = update ]; then
  cp "$work/actual" "$expected"
  echo "wrote $(grep -c '^[0-9a-f]' "$expected") digests of ${#runs[@]} runs to $expected" \
    "(the runs took ${seconds} s)"
  exit 0
fi
if ! diff -u "$expected" "$work/actual" > "$work/diff"; then
  echo "The whole show's outputs changed ($(grep -c '^[-+][0-9a-f]' "$work/diff") lines differ)."
  echo "Files that differ, by run:"
  awk '
    FNR == 1 { file++ }
    /^[0-9a-f]/ { if (file == 1) want[$2] = $1; else have[$2] = $1; all[$2] = 1 }
    END {
      for (path in all) {
        what = !(path in want) ? "new" : !(path in have) ? "missing" : "changed"
        if (what == "changed" && want[path] == have[path]) continue
        run = path; sub(/\/.*/, "", run)
        if (path ~ /\/pictures\//) {
          pictures[run]++
          if (!(run in first) || path < first[run]) first[run] = path
          if (what != "changed") odd[run, what]++
        } else {
          other[run, substr(path, length(run) + 2)] = what
        }
        runs[run] = 1
      }
      for (run in runs) {
        line = "  " run ": " (pictures[run] + 0) " picture" (pictures[run] == 1 ? "" : "s")
        if ((run, "new") in odd || (run, "missing") in odd) {
          line = line " (" (odd[run, "new"] + 0) " new, " (odd[run, "missing"] + 0) " missing)"
        }
        split("show.gif show.jsonl stdout", names, " ")
        for (i = 1; i <= 3; i++) {
          if ((run, names[i]) in other) {
            what = other[run, names[i]]
            line = line ", " names[i] (what == "changed" ? "" : " " what)
          }
        }
        if (run in first) line = line "; the first " substr(first[run], length(run) + 11)
        print line
      }
    }
  ' "$expected" "$work/actual" | LC_ALL=C sort
  echo "The first lines of the difference:"
  head -n 40 "$work/diff"
  echo "If the change is meant to alter a picture: tests/show/show_digests.sh update BIN_DIR"
  exit 1
fi
echo "all $(grep -c '^[0-9a-f]' "$expected") outputs of ${#runs[@]} runs byte-identical" \
  "(the runs took ${seconds} s)"
