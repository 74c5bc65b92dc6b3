#!/usr/bin/env bash
# The whole test suite under AddressSanitizer (leak detection included) and
# UndefinedBehaviorSanitizer with -fno-sanitize-recover=all (asan preset,
# build-asan/): any report ends the process that made it and fails ctest.
# LeakSanitizer and ASan's other defaults work in this sandbox as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

# A sanitizer's default exit status is 1, the very status by which the program
# reports a failed check, so a report inside a test's child nibring could pass
# for the expected failure. 86 is no status the program ever returns.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86:print_stacktrace=1"

cmake --preset asan
cmake --build --preset asan
ctest --preset asan
