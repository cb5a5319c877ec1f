#!/usr/bin/env bash
# Installs what is missing, builds, and plays the show in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF
exec build/bin/lumo
