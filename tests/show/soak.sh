#!/usr/bin/env bash
# Plays the whole show on every machine profile with random key scripts (Esc, y, n, Space and
# extended keys at random emulated times) from fixed seeds. Meant for the sanitizer build: every
# run must end with the show's own code (0, or 1 after a start-up refusal) and no sanitizer report.
# Usage: soak.sh BIN_DIR [RUNS_PER_MACHINE]
set -euo pipefail
bin=$1
runs=${2:-2}
keys=(Esc y n Y N Space Enter F1 F10 Up Down PgDn Home Del Ctrl+C a 1)
machines=$("$bin/lumo-capture" --help | sed -n '/^Machines:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for machine in $machines; do
  for ((run = 0; run < runs; run++)); do
    seed=$((run * 7919 + ${#machine} * 104729))
    RANDOM=$seed
    script=""
    for ((i = 0; i < 40; i++)); do
      script+="+$((RANDOM % 8)).$((RANDOM % 100)):${keys[RANDOM % ${#keys[@]}]},"
    done
    set +e
    "$bin/lumo-capture" --machine "$machine" --seed "$((seed % 8640000))" --keys "$script" \
      --hold 1 --stop-after 400 > /dev/null 2> "$work/err"
    code=$?
    set -e
    if [ "$code" -ne 0 ] && [ "$code" -ne 1 ] ||
      grep -q "ERROR: AddressSanitizer\|runtime error\|LeakSanitizer" "$work/err"; then
      echo "machine $machine, seed $seed: exit $code"
      echo "  keys: $script"
      head -20 "$work/err"
      status=1
    fi
  done
done
exit $status
