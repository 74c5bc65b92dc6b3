#!/bin/sh
# The run's writable program-wide state is what its design names and nothing
# more: the key, the three tables and the pair scratch. Everything else a
# caller adds travels in its run context.
set -eu
library=$1
found=$(nm -C --defined-only "$library" | awk '$2 ~ /^[bBdDgGsS]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sort)
expected=$(printf '%s\n' nibring::backward_table nibring::forward_table nibring::key \
  nibring::pair_scratch nibring::remainder_table | sort)
echo "writable program-wide objects:"
echo "$found"
[ "$found" = "$expected" ]
