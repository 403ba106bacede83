#!/usr/bin/env bash
# The browser tests: builds the site beside a desktop build, installs
# puppeteer-core from the npm registry (package-lock.json), and plays the
# test site in headless Chromium. Usage: run.sh DESKTOP_BUILD WEB_BUILD [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(realpath -m "$2")
"$here/../../tools/web/build-site.sh" "$1" "$web" "${3:-4}"
cd "$here"
npm ci --no-audit --no-fund --silent
GULPO_TEST_SITE="$web/test-site" GULPO_WEB_SHOTS="$web/screenshots" node --test --test-concurrency=1 game.test.mjs
