#!/bin/sh
# The run's writable program-wide state is what its design names and nothing
# more: the key, the three tables and the pair scratch. Everything else a
# caller adds travels in its run context.
#
# Every object in a writable section of each file given (.data, .bss, their
# thread-local .tdata and .tbss, and any per-object section under them) is
# read from the symbol table by its section's name, so that global, local,
# weak, unique (an inline variable) and function-local static objects all
# count, whatever letter nm would give them.
set -eu
[ $# -gt 0 ] || { echo "usage: named_state.sh LIBRARY_OR_OBJECT..." >&2; exit 2; }
command -v objdump >/dev/null || { echo "objdump (binutils) is needed" >&2; exit 2; }
listing=$(objdump -t -w -C "$@")
# objdump -t: "VALUE FLAGS SECTION<tab>SIZE NAME"; section and file symbols
# (flags d, f) are the sections themselves, not objects in them.
found=$(printf '%s\n' "$listing" | awk -F '\t' '
  NF >= 2 {
    n = split($1, left, " ")
    section = left[n]
    flags = $1
    sub(/^[0-9a-fA-F]+ /, "", flags)
    flags = substr(flags, 1, length(flags) - length(section))
    if (section !~ /^\.(t?data|t?bss|s?data|s?bss|ldata|lbss)(\..*)?$/ && section != "*COM*") next
    if (section ~ /^\.data\.rel\.ro(\..*)?$/) next
    if (flags ~ /[df]/) next
    name = $2
    sub(/^[0-9a-fA-F]+ +/, "", name)
    sub(/^\.(hidden|protected|internal) +/, "", name)
    print name
  }' | sort -u)
expected=$(printf '%s\n' nibring::backward_table nibring::forward_table nibring::key \
  nibring::pair_scratch nibring::remainder_table | sort)
echo "writable program-wide objects:"
echo "$found"
unnamed=$(printf '%s\n' "$found" | grep -vxF "$expected" || true)
if [ -n "$unnamed" ]; then
  printf '%s\n' "$unnamed" | sed 's/^/not named: /'
fi
[ "$found" = "$expected" ]
