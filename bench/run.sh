#!/bin/sh
# Reproduces every figure of docs/performance.md:
#
#   cmake --preset bench && cmake --build --preset bench && bench/run.sh
#
# usage: bench/run.sh [BUILD_DIR] (default build-bench); RUNS=N sets the
# number of whole runs of each program (default 500).
#
# The whole runs are timed by a driver of their own: perf stat -r would start
# every repetition on the same standard input, which the first one has read to
# its end. The CPU time the driver takes from wait4 is the children's task
# clock that perf would report.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
runs=${RUNS:-500}
nibring=$build/nibring
baseline=$build/bench/nibring_baseline
micro=$build/bench/nibring_micro
whole=$build/bench/nibring_whole_run
for f in "$nibring" "$baseline" "$micro" "$whole"; do
    [ -x "$f" ] || { echo "missing $f: run cmake --preset bench && cmake --build --preset bench" >&2; exit 2; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== machine"
echo "cores (nproc): $(nproc)"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | sed 's/^/cpu: /'
echo "kernel: $(uname -sr)"
echo "compiler: $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt") ($(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt"))"

echo
echo "== schedule and cipher (Google Benchmark)"
"$micro" | tee "$tmp/micro.txt"

echo
echo "== cost per byte across n = 4..80 (max / min of per_byte)"
awk '/per_byte=/ {
        name = $1; sub(/\/[0-9]+$/, "", name)
        v = $0; sub(/.*per_byte=/, "", v)
        unit = v; sub(/^[0-9.]+/, "", unit); x = v + 0
        if (unit == "us") x *= 1000; else if (unit == "ms") x *= 1e6; else if (unit == "ps") x /= 1000
        if (!(name in lo) || x < lo[name]) lo[name] = x
        if (!(name in hi) || x > hi[name]) hi[name] = x
        if (!(name in order)) { order[name] = ++count; names[count] = name }
     }
     END { for (i = 1; i <= count; ++i) { n = names[i]
               printf "%-18s %8.1f to %8.1f ns/byte, max/min %.3f\n", n, lo[n], hi[n], hi[n] / lo[n] } }' \
    "$tmp/micro.txt"

echo
echo "== whole run against the baseline (wall and CPU medians, peak RSS)"
for input in "$here/input-4.txt" "$here/input-80.txt"; do
    "$whole" "$nibring" "$baseline" "$input" "$runs"
    echo
done

echo "== heap allocations (valgrind memcheck, 80-character line)"
if command -v valgrind >/dev/null 2>&1; then
    input=$here/input-80.txt
    "$nibring" <"$input" >"$tmp/transcript"
    for p in nibring baseline; do
        if [ "$p" = nibring ]; then set -- "$nibring"; else set -- "$baseline" "$tmp/transcript"; fi
        valgrind --tool=memcheck --trace-malloc=yes "$@" <"$input" >/dev/null 2>"$tmp/vg"
        printf '%-9s %s; blocks: %s\n' "$p" \
            "$(sed -n 's/^==[0-9]*== *total heap usage: //p' "$tmp/vg")" \
            "$(sed -n 's/^--[0-9]*-- \([a-z]*alloc([^)]*)\).*/\1/p' "$tmp/vg" | tr '\n' ' ')"
    done
else
    echo "valgrind not found (Debian package valgrind); skipped"
fi
