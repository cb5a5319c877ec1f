#!/usr/bin/env bash
# Proves that no shipped file makes the loader look for a library in the current directory: every
# RUNPATH/RPATH entry is $ORIGIN-based or absolute (an empty or relative entry means the current
# directory), and a real run started from a directory holding a planted library never tries it.
# Usage: check_runpath.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
status=0
for file in lumo lumo-capture liblumo.so LUMO87.OVR; do
  paths=$(readelf -d "$bin/$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  if [ -z "$paths" ]; then
    continue
  fi
  # A leading, trailing or doubled colon is an empty entry; split keeping empties.
  while IFS= read -r entry; do
    case "$entry" in
      '$ORIGIN' | '$ORIGIN/'* | /*) ;;
      *) echo "$file: RUNPATH entry '$entry' makes the loader search the current directory"
         status=1 ;;
    esac
  done < <(printf '%s\n' "$paths" | tr ':' '\n')
done
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cp "$bin/liblumo.so" "$here/libgif.so.7"
cp "$bin/liblumo.so" "$here/libpng16.so.16"
(cd "$here" && LD_DEBUG=libs "$bin/lumo-capture" --stop-after 0.1 > /dev/null 2> "$here/ld.log") || true
if grep -E "trying file=($here|[^/])" "$here/ld.log"; then
  echo "the loader looked for a library in the current directory"
  status=1
fi
if ! grep -q "LUMO87.OVR\|liblumo.so" "$here/ld.log"; then
  echo "LD_DEBUG gave no trace of the libraries; the check proved nothing"
  status=1
fi
exit $status
