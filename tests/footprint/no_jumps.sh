#!/bin/sh
# A failed check travels back as a value: no code of the project jumps out of
# the run.
set -eu
root=$1
if grep -rnE 'setjmp|longjmp|jmp_buf' "$root/src" "$root/tools" "$root/web" "$root/fuzz" \
  "$root/bench" "$root/tests" --include='*.cpp' --include='*.hpp' --include='*.h'; then
  echo "the lines above jump" >&2
  exit 1
fi
