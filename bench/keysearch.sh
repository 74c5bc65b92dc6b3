#!/bin/sh
# Reproduces the key search's figures in docs/keysearch.md:
#
#   cmake --preset bench && cmake --build --preset bench && bench/keysearch.sh
#
# usage: bench/keysearch.sh [BUILD_DIR] (default build-bench). SWEEP=1 also
# times one whole sweep of the window on every core (minutes) with the tool
# itself, from two transcripts the program writes for a key chosen here.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
bench=$build/bench/keysearch_bench
tool=$build/nibring-keysearch
nibring=$build/nibring
for f in "$bench" "$tool" "$nibring"; do
    [ -x "$f" ] || { echo "missing $f: run cmake --preset bench && cmake --build --preset bench" >&2; exit 2; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== machine"
echo "cores (nproc): $(nproc)"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | sed 's/^/cpu: /'
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')"

echo
echo "== kernels on one thread, and the whole search on every core (Google Benchmark)"
"$bench" --benchmark_counters_tabular=true | tee "$tmp/bench.txt"

echo
echo "== projected whole sweep of 2^40 keys"
awk '$1 ~ /^(portable|avx2|all_threads)\// {
        name = $1; sub(/\/min_time.*/, "", name)
        for (i = 2; i <= NF; ++i) if ($i ~ /\/s$/) rate = $i
        unit = rate; sub(/^[0-9.]+/, "", unit); x = rate + 0
        if (unit ~ /^k/) x *= 1e3; else if (unit ~ /^M/) x *= 1e6; else if (unit ~ /^G/) x *= 1e9
        if (name ~ /^portable/) portable[name] = x; if (name ~ /^avx2/) avx2[name] = x
        printf "%-22s %10.3g keys/s   whole sweep %8.1f min\n", name, x, 2^40 / x / 60
     }
     END {
        for (n in avx2) { p = n; sub(/^avx2/, "portable", p)
            if (p in portable) printf "speed-up of avx2 over portable for %s: %.1f\n", n, avx2[n] / portable[p] }
     }' "$tmp/bench.txt"

if [ "${SWEEP:-0}" = 1 ]; then
    echo
    echo "== one measured whole sweep on every core (the tool, 4-byte filter pair)"
    printf '3a7f1c9e42\nabcd\n' | "$nibring" >"$tmp/run1.txt"
    printf '3a7f1c9e42\nhello world\n' | "$nibring" >"$tmp/run2.txt"
    start=$(date +%s)
    "$tool" "$tmp/run1.txt" "$tmp/run2.txt"
    echo "wall time: $(( $(date +%s) - start )) s"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')"
