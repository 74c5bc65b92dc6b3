#!/usr/bin/env bash
# The page: builds the web preset (the run's own code as WebAssembly inside one
# HTML file), then runs the browser tests in headless Chromium against the
# native program, which the web preset's test fixture builds for itself.
# Prints the page's size and how long the check took.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

# The browser tests' packages from their lockfile, no browser download:
# puppeteer-core drives the system Chromium, axe-core checks each state.
(cd tests/web && npm ci --no-audit --no-fund)
for p in puppeteer-core axe-core; do
  [ -d "tests/web/node_modules/$p" ] || { echo "check-web: npm ci left out $p" >&2; exit 1; }
done

# Debian's emscripten runs its optimiser with the system node and its modules.
export NODE_PATH=/usr/share/nodejs
cmake --preset web
cmake --build --preset web
echo "page: build-web/nibring.html, $(stat -c %s build-web/nibring.html) bytes"
ctest --preset web --verbose

echo "check-web: $(($(date +%s) - started)) s"
