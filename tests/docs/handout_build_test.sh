#!/bin/sh
# The handout is rendered when pandoc is there at build time: a build folder
# built with no pandoc on PATH has no handout and says which package to
# install; the same folder built again with pandoc there has it, with the
# pages it links to beside it, and was not configured again.
#
# usage: handout_build_test.sh CMAKE SOURCE_DIR
set -u
cmake=$1 source=$2
command -v pandoc >/dev/null || { echo "pandoc is not installed here: the test needs it"; exit 77; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$cmake" -S "$source" -B "$tmp/build" -G "Unix Makefiles" -DNIBRING_TESTS=OFF >"$tmp/configure.log" 2>&1 ||
    { cat "$tmp/configure.log"; echo "FAIL: configure"; exit 1; }
cache_before=$(cksum <"$tmp/build/CMakeCache.txt")
html=$tmp/build/doc/reading-a-run.html

# The build runs cmake and make by their full paths: an empty PATH hides pandoc alone.
mkdir "$tmp/empty"
PATH=$tmp/empty "$cmake" --build "$tmp/build" --target handout >"$tmp/without.log" 2>&1 ||
    fail "the build without pandoc failed: $(tail -n 5 "$tmp/without.log")"
grep -q 'pandoc not found (Debian package pandoc)' "$tmp/without.log" ||
    fail "the build without pandoc does not name the package: $(tail -n 5 "$tmp/without.log")"
[ ! -e "$html" ] || fail "a handout was written without pandoc"

"$cmake" --build "$tmp/build" --target handout >"$tmp/with.log" 2>&1 ||
    fail "the build with pandoc failed: $(tail -n 5 "$tmp/with.log")"
grep -q '<html' "$html" 2>/dev/null || fail "no handout at build/doc/reading-a-run.html once pandoc is there"
grep -q 'Re-running CMake\|Configuring done' "$tmp/with.log" && fail "the build configured again"
[ "$(cksum <"$tmp/build/CMakeCache.txt")" = "$cache_before" ] || fail "the cache changed: configured again"
for link in $(grep -o 'href="[^"#:]*"' "$html" | sed 's/^href="//; s/"$//'); do
    [ -f "$tmp/build/doc/$link" ] || fail "the handout links to $link, which is not beside it"
done

[ "$failures" = 0 ] || exit 1
echo "without pandoc: no handout and the package named; with it, the next build renders it"
