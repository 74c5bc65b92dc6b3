#!/bin/sh
# Two builds of the key search's benchmark side by side, A B A B in one run,
# with the load average before each: the way docs/keysearch.md compares a
# kernel change with the kernel before it.
#
#   git archive BASE | tar -x -C /tmp/base && (cd /tmp/base && cmake --preset bench &&
#       cmake --build --preset bench --target keysearch_bench)
#   cmake --preset bench && cmake --build --preset bench --target keysearch_bench
#   bench/keysearch_ab.sh /tmp/base/build-bench build-bench
#
# usage: bench/keysearch_ab.sh A_BUILD_DIR B_BUILD_DIR [BENCHMARK_FILTER]
# (default filter: the best target on one thread and the whole search).
set -eu

[ $# -ge 2 ] || { echo "usage: $0 A_BUILD_DIR B_BUILD_DIR [BENCHMARK_FILTER]" >&2; exit 2; }
a=$1/bench/keysearch_bench
b=$2/bench/keysearch_bench
for f in "$a" "$b"; do
    [ -x "$f" ] || { echo "missing $f" >&2; exit 2; }
done
# The first target the benchmark lists is the best this CPU runs.
best=$("$b" --benchmark_list_tests=true | sed -n 's/^\(new_[a-z0-9_]*\)\/.*/\1/p' | head -n 1)
filter=${3:-"^$best/|^whole_search_new"}
load() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?'; }
for round in 1 2; do
    for side in A B; do
        if [ "$side" = A ]; then run=$a; else run=$b; fi
        echo "== $side, round $round ($run): load average before $(load)"
        "$run" --benchmark_filter="$filter" --benchmark_counters_tabular=true 2>/dev/null |
            grep -E '^(new_|whole_search)'
    done
done
echo "load average after: $(load)"
