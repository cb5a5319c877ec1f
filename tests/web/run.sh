#!/usr/bin/env bash
# The browser build's tests, as CI runs them: builds the site (scripts/web.sh), installs Debian's
# chromium and the locked npm packages (puppeteer-core never downloads a browser here), and runs
# the page tests against build/bin/lumo-capture, which must be built first. Every wait in the
# tests is bounded; the whole run takes under a minute on a 15-core machine once built.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web.sh

packages=()
command -v chromium > /dev/null || packages+=(chromium)
command -v npm > /dev/null || packages+=(npm)
scripts/apt_install.sh "${packages[@]}"

cd tests/web
export PUPPETEER_SKIP_DOWNLOAD=1
npm ci --no-audit --no-fund --loglevel=error
node --test page.test.mjs
