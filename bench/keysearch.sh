#!/bin/sh
# Reproduces the key search's figures in docs/keysearch.md:
#
#   cmake --preset bench && cmake --build --preset bench && bench/keysearch.sh
#
# usage: bench/keysearch.sh [BUILD_DIR] (default build-bench).
# SWEEP=1 also times whole sweeps of the window on every core with the tool
# itself, from the two transcripts of the classroom example; OLD_TOOL=PATH
# (a nibring-keysearch built from an older tree) alternates with it, new old
# new old, each with the load average before and after.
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
load() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?'; }

echo "== machine"
echo "cores (nproc): $(nproc)"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p; s/^CPU family: *\(.*\)/family \1/p; s/^Model: *\(.*\)/model \1/p' | tr '\n' ' '
echo
echo "load average before: $(load)"

echo
echo "== kernels on one thread (new and old A B A B), the whole search on 1 and all threads"
echo "   (Google Benchmark; the load column is the one-minute load average at each figure)"
"$bench" --benchmark_counters_tabular=true | tee "$tmp/bench.txt"

echo
echo "== projected whole sweep of 2^40 keys"
awk '$1 ~ /^(new_|old_|whole_search)/ {
        name = $1; sub(/\/min_time.*/, "", name); sub(/\/real_time.*/, "", name)
        for (i = 2; i <= NF; ++i) if ($i ~ /\/s$/) rate = $i
        unit = rate; sub(/^[0-9.]+/, "", unit); x = rate + 0
        if (unit ~ /^k/) x *= 1e3; else if (unit ~ /^M/) x *= 1e6; else if (unit ~ /^G/) x *= 1e9
        load = name ~ /^whole_search/ ? $(NF - 1) : $NF
        printf "%-28s %10.3g keys/s   whole sweep %8.1f min   load %s\n", name, x, 2^40 / x / 60, load
     }' "$tmp/bench.txt"

echo
echo "== instructions a key, from the compiled kernel"
python3 "$here/keysearch_instructions.py" "$build" || true

if [ "${SWEEP:-0}" = 1 ]; then
    echo
    echo "== whole sweeps on every core (the tool, the classroom example: 4-byte filter pair)"
    printf '3a7f1c9e42\nabcd\n' | "$nibring" >"$tmp/run1.txt"
    printf '3a7f1c9e42\nhello world\n' | "$nibring" >"$tmp/run2.txt"
    sweep() {
        echo "-- $1: load average before $(load)"
        start=$(date +%s.%N)
        "$2" "$tmp/run1.txt" "$tmp/run2.txt" >"$tmp/answer.txt" 2>"$tmp/err.txt"
        end=$(date +%s.%N)
        cat "$tmp/err.txt" "$tmp/answer.txt"
        echo "-- $1: wall time $(awk "BEGIN { printf \"%.1f\", $end - $start }") s, load average after $(load)"
    }
    rounds=1
    [ -n "${OLD_TOOL:-}" ] && rounds=2
    for round in $(seq "$rounds"); do
        sweep "new tool, round $round" "$tool"
        [ -n "${OLD_TOOL:-}" ] && sweep "old tool, round $round" "$OLD_TOOL"
    done
fi
echo "load average after: $(load)"
