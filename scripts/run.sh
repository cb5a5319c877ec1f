#!/usr/bin/env bash
# Installs only what building and playing need, builds the programs without the tests and the
# benchmarks, and plays the show in a window. scripts/test.sh turns the tests on again itself.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF
exec build/bin/lumo "$@"
