#!/bin/sh
# The program needs nothing of the C++ runtime, so it must not load it: the
# only shared library it may name is libc.
set -eu
program=$1
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "needed: $needed"
[ "$needed" = "libc.so.6" ]
