#!/usr/bin/env bash
# The README's run command on a machine without GoogleTest: the program
# configures, builds and runs; the test command fails and names the package.
# GoogleTest is hidden from find_package rather than removed from the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cmake --preset default -B "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$dir/configure.log"
grep -q "GoogleTest not found" "$dir/configure.log" || { cat "$dir/configure.log"; echo "FAIL: no message about GoogleTest"; exit 1; }
cmake --build "$dir" -j 2 >"$dir/build.log" || { cat "$dir/build.log"; echo "FAIL: build without GoogleTest"; exit 1; }
printf '0123456789\nabcd\n' | "$dir/nibring" >"$dir/out"
tail -n 1 "$dir/out" | grep -qx ' string is 4 "abcd" ' || { echo "FAIL: the program's run"; exit 1; }
if ctest --test-dir "$dir" --output-on-failure >"$dir/test.log" 2>&1; then
  cat "$dir/test.log"; echo "FAIL: the test command passed without GoogleTest"; exit 1
fi
grep -q "libgtest-dev" "$dir/test.log" || { cat "$dir/test.log"; echo "FAIL: the test command does not name libgtest-dev"; exit 1; }
echo "set-up: builds and runs without GoogleTest, the test command asks for it ($(($(date +%s) - start)) s)"
