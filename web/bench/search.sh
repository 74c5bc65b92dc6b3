#!/bin/sh
# Reproduces the key search figures of docs/web.md:
#
#   cmake --preset default && cmake --build --preset default
#   cmake --preset web && cmake --build --preset web
#   (cd tests/web && npm ci) && [BASELINE=PAGE] web/bench/search.sh [WORKERS...]
#
# One Chromium worker against nibring-keysearch's sse4 kernel on one thread,
# A B A B; all workers (default: one per core) against the tool on as many
# threads; the page's ready time at 4x CPU throttling. BASELINE=PAGE runs
# that page's searches and ready time in turn with this one's. Held to four
# CPUs, as on a 4-core laptop: taskset -c 0-3 web/bench/search.sh 4
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
page=$root/build-web/nibring.html
tool=$root/build/nibring-keysearch
[ -f "$page" ] || { echo "missing $page: cmake --preset web && cmake --build --preset web" >&2; exit 2; }
[ -x "$tool" ] || { echo "missing $tool: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
[ -d "$root/tests/web/node_modules/puppeteer-core" ] || { echo "missing puppeteer-core: (cd tests/web && npm ci)" >&2; exit 2; }
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | sed 's/^/cpu: /'
chromium --version 2>/dev/null | head -n 1
node "$root/web/bench/search_bench.mjs" "$tool" "$page" "$@"
