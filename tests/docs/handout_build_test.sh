#!/bin/sh
# The handout is rendered when pandoc is there at build time: a build folder
# built with no pandoc on PATH has no handout and says which package to
# install; the same folder built again once a pandoc is on PATH has it, made
# by that pandoc from docs/reading-a-run.md, with the pages it links to beside
# it, and was not configured again. The pandoc here is a stand-in that writes
# what it was asked, so the test needs no pandoc of its own.
#
# usage: handout_build_test.sh CMAKE SOURCE_DIR
set -u
cmake=$1 source=$2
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

# The build runs cmake and make by their full paths: a PATH of its own decides
# whether there is a pandoc, whatever this machine has installed.
mkdir "$tmp/none" "$tmp/with"
PATH=$tmp/none "$cmake" --build "$tmp/build" --target handout >"$tmp/without.log" 2>&1 ||
    fail "the build without pandoc failed: $(tail -n 5 "$tmp/without.log")"
grep -q 'pandoc not found (Debian package pandoc)' "$tmp/without.log" ||
    fail "the build without pandoc does not name the package: $(tail -n 5 "$tmp/without.log")"
[ ! -e "$html" ] || fail "a handout was written without pandoc"

cat >"$tmp/with/pandoc" <<'PANDOC'
#!/bin/sh
for arg; do case $arg in --output=*) out=${arg#--output=} ;; esac; done
printf '<html>%s</html>\n' "$*" >"$out"
PANDOC
chmod +x "$tmp/with/pandoc"
PATH=$tmp/with "$cmake" --build "$tmp/build" --target handout >"$tmp/with.log" 2>&1 ||
    fail "the build with pandoc failed: $(tail -n 5 "$tmp/with.log")"
grep -q "<html>.* $source/docs/reading-a-run.md</html>" "$html" 2>/dev/null ||
    fail "no handout rendered from docs/reading-a-run.md once pandoc is there: $(cat "$html" 2>&1)"
grep -q 'Re-running CMake\|Configuring done' "$tmp/with.log" && fail "the build configured again"
[ "$(cksum <"$tmp/build/CMakeCache.txt")" = "$cache_before" ] || fail "the cache changed: configured again"
for page in $(grep -o '\]([a-z-]*\.md)' "$source/docs/reading-a-run.md" | sed 's/^](//; s/)$//' | sort -u); do
    cmp -s "$source/docs/$page" "$tmp/build/doc/$page" || fail "the handout links to $page, which is not beside it"
done

[ "$failures" = 0 ] || exit 1
echo "without pandoc: no handout and the package named; with it, the next build renders it"
