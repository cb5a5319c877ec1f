#!/usr/bin/env bash
# The browser build's tests, as CI runs them: builds the site (scripts/web.sh), installs Debian's
# chromium and the locked npm packages (puppeteer-core never downloads a browser here), and runs
# the page tests against build/bin/lumo-capture, which must be built first. Every wait in the
# tests is bounded; once built, the page tests take about 130 s on 2 cores (90 s on 13).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web.sh
# The kernel benchmark's wasm program is built too (scripts/web.sh bench runs it), so its
# stand-in for Google Benchmark cannot fall behind what the benchmark uses unnoticed.
(export NODE_PATH=/usr/share/nodejs && cmake --build build-web --target bench_kernel_node -j "${LUMO_JOBS:-6}")

packages=()
command -v chromium > /dev/null || packages+=(chromium)
command -v npm > /dev/null || packages+=(npm)
# The recording test reads the page's WebM back with ffprobe.
command -v ffprobe > /dev/null || packages+=(ffmpeg)
scripts/apt_install.sh "${packages[@]}"

cd tests/web
export PUPPETEER_SKIP_DOWNLOAD=1
npm ci --no-audit --no-fund --loglevel=error
# The page tests run four files at a time, each with its own browser: most of their time is
# the show playing in real time, which leaves the cores free for the others.
node --test --test-concurrency=4 ./*.test.mjs
