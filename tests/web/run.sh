#!/usr/bin/env bash
# The browser build's tests, as CI runs them: builds the site (scripts/web.sh), installs Debian's
# chromium and the locked npm packages (puppeteer-core never downloads a browser here), and runs
# the page tests against build/bin/lumo-capture, which must be built first. Every wait in the
# tests is bounded; once built, the page tests take about 3.5 minutes on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web.sh
# The kernel benchmark's wasm program is built too (scripts/web.sh bench runs it), so its
# stand-in for Google Benchmark cannot fall behind what the benchmark uses unnoticed.
(export NODE_PATH=/usr/share/nodejs && cmake --build build-web --target bench_kernel_node -j "${LUMO_JOBS:-6}")

missing=()
command -v chromium > /dev/null || missing+=(chromium)
command -v npm > /dev/null || missing+=(npm)
command -v ffprobe > /dev/null || missing+=(ffmpeg)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cd tests/web
export PUPPETEER_SKIP_DOWNLOAD=1
npm ci --no-audit --no-fund --loglevel=error
node --test page.test.mjs
