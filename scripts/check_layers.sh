#!/usr/bin/env bash
# Checks the include rules of the layers: every #include "..." of a source file must point at a
# folder its own folder may use. Prints each include that breaks a rule and exits 1 if any does.
#
#   app/        may use everything below it
#   show/       effects, framework, pc, kernel (the one place that knows every effect)
#   overlay/    framework, pc, kernel
#   effects/    effects, kernel, pc/console.h, framework/screen.h and framework/globals.h
#   framework/  framework, pc, kernel
#   host/       host, pc, kernel (the back ends of the emulated PC's display port)
#   pc/         pc, kernel
#   kernel/     kernel
#   tools/docs/ like app/: the documents generator reads the programs' own tables
#   tools/build/ host, pc, kernel, and the one effects header whose tables it writes: these
#               generators run before the core is built, so nothing above them may feed them
# A program straight in tools/, or in a folder of it not named here, has no floor yet: each of its
# includes is reported until it is given one. Private kernel headers (kernel/internal/) are for the
# kernel, its font embedder and its white-box tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {  # folder of the including file, included path
  local from=$1 path=$2
  case "$path" in
    kernel/internal/*) [[ $from == kernel || $from == tests || $from == tools/build ]]; return ;;
    build_id.h | stroke_fonts.h | window_icon.h) return 0 ;;  # generated at build time
  esac
  local to=${path%%/*}
  case "$from" in
    kernel) [[ $to == kernel ]] ;;
    pc) [[ $to == pc || $to == kernel ]] ;;
    host) [[ $to == host || $to == pc || $to == kernel ]] ;;
    framework) [[ $to == framework || $to == pc || $to == kernel ]] ;;
    effects)
      [[ $to == effects || $to == kernel || $path == pc/console.h ||
        $path == framework/screen.h || $path == framework/globals.h ]] ;;
    overlay) [[ $to == overlay || $to == framework || $to == pc || $to == kernel ]] ;;
    show) [[ $to == show || $to == effects || $to == framework || $to == pc || $to == kernel ]] ;;
    app | tools/docs) [[ $to != tests && $to != bench ]] ;;
    tools/build)
      [[ $to == host || $to == pc || $to == kernel || $path == effects/common/turn_tables.h ]] ;;
    tools*) return 1 ;;
    *) return 0 ;;
  esac
}

broken=0
while IFS= read -r file; do
  from=${file%%/*}
  # tools/ holds two floors, so its files are told apart by their subfolder.
  rest=${file#tools/}
  if [[ $from == tools && $rest == */* ]]; then from=tools/${rest%%/*}; fi
  while IFS= read -r path; do
    if ! allowed "$from" "$path"; then
      echo "$file includes \"$path\", which $from/ may not use"
      broken=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -- '*.cpp' '*.h' 2> /dev/null || find . -name '*.cpp' -o -name '*.h')
if [[ $broken == 0 ]]; then echo "every include follows the layer rules"; fi
exit "$broken"
