#!/bin/sh
# Reproduces the figures of docs/web.md:
#
#   cmake --preset default && cmake --build --preset default
#   cmake --preset web && cmake --build --preset web
#   (cd tests/web && npm ci) && [READY_ONLY=1] [BENCH_LOADS=10] web/bench/run.sh [BASELINE_PAGE]
#
# With BASELINE_PAGE (an older build-web/nibring.html) the two pages are
# measured in turn, A B A B, in one run; the ready figure's loads alternate one by one.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
page=$root/build-web/nibring.html
timer=$root/build/web/nibring_web_timer
[ -f "$page" ] || { echo "missing $page: cmake --preset web && cmake --build --preset web" >&2; exit 2; }
[ -x "$timer" ] || { echo "missing $timer: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
[ -d "$root/tests/web/node_modules/puppeteer-core" ] || { echo "missing puppeteer-core: (cd tests/web && npm ci)" >&2; exit 2; }
echo "cores (nproc): $(nproc)"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | sed 's/^/cpu: /'
chromium --version 2>/dev/null | head -n 1
node "$root/web/bench/bench.mjs" "$timer" "$page" "$@"
