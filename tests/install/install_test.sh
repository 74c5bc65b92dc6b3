#!/bin/sh
# Installs the build into a temporary prefix, checks that the program and its
# manual page land there, runs the installed program on a fixed input and
# holds its transcript to an expected one, checks that every installed tool has
# its page, and renders every page with warnings on. Every HTML document
# installed under DOCDIR must be well-formed and every link in it must reach a file
# that is installed beside it.
#
# usage: install_test.sh CMAKE BINARY_DIR BINDIR MANDIR KNOWN_DIR DOCDIR
set -u

cmake=$1 build=$2 bindir=$3 mandir=$4 known=$5 docdir=${6:-share/doc/nibring}
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
skipped=

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! "$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install into a temporary prefix"
    exit 1
fi

program=$tmp/prefix/$bindir/nibring
page=$tmp/prefix/$mandir/man1/nibring.1
[ -f "$program" ] && [ -x "$program" ] || fail "no executable $bindir/nibring under the prefix"
[ -f "$page" ] && [ -s "$page" ] || fail "no manual page $mandir/man1/nibring.1 under the prefix"
# Every installed program has its manual page.
for tool in "$tmp/prefix/$bindir"/*; do
    name=$(basename "$tool")
    [ -x "$tool" ] || fail "$bindir/$name is installed but not executable"
    [ -s "$tmp/prefix/$mandir/man1/$name.1" ] || fail "no manual page $mandir/man1/$name.1 for $bindir/$name"
done
[ "$failures" -eq 0 ] || exit 1

# The expected transcript: a known answer from the independent model when the
# model's files are there, else the lines that follow from the program's
# definition for one fixed input.
case_in=
if [ -d "$known" ]; then
    for candidate in $(LC_ALL=C ls "$known" | grep '\.in$'); do
        base=$known/${candidate%.in}
        if [ -f "$base.out" ] && [ -f "$base.status" ] &&
            [ "$(tr -d ' \n\r\t' <"$base.status")" = 0 ]; then
            case_in=$known/$candidate
            break
        fi
    done
fi

if [ -n "$case_in" ]; then
    base=${case_in%.in}
    echo "known answer: $case_in"
    "$program" <"$case_in" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    cmp "$tmp/out" "$base.out" || fail "transcript differs from $base.out"
else
    echo "no known answers under $known; checking the lines that follow from the definition"
    printf '0123456789\nabcd\n' >"$tmp/in"
    "$program" <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"

    # Key entered 0x0123456789 lies below the window floor, so 2^40 is added;
    # the remainder table is the key used in radices 15, 14, ..., 2, 1, 1.
    entered=$((0x0123456789))
    used=$entered
    [ "$used" -lt $((0x183BBBABFF)) ] && used=$((used + (1 << 40)))
    digits= k=$used d=15
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do
        digits="$digits $(printf '%x' $((k % d)))"
        k=$((k / d))
        [ "$d" -gt 1 ] && d=$((d - 1))
    done
    {
        printf 'sizeof b4 4 \n'
        printf ' enter a 10 digit hex password for 40 bit key \n'
        printf ' key entered is %010X \n' "$entered"
        printf ' key used is   %011X \n' "$used"
        printf ' build tables \n'
        printf '  THE REMAINDER TABLE\n'
        printf '%s\n' "$digits"
    } >"$tmp/expected_head"
    # Decryption gives the line back, and its string line ends the run.
    printf ' string is 4 "abcd" \n' >"$tmp/expected_tail"

    head -n 7 "$tmp/out" >"$tmp/head"
    tail -n 1 "$tmp/out" >"$tmp/tail"
    cmp "$tmp/head" "$tmp/expected_head" || {
        fail "opening lines differ"
        diff "$tmp/expected_head" "$tmp/head"
    }
    cmp "$tmp/tail" "$tmp/expected_tail" || fail "last line differs: $(cat "$tmp/tail")"
fi
[ -s "$tmp/err" ] && fail "unexpected standard error: $(cat "$tmp/err")"

# Every page must render without a single warning.
for page in "$tmp/prefix/$mandir"/man1/*.1; do
    if command -v groff >/dev/null 2>&1; then
        groff -man -ww -z "$page" >"$tmp/groff.log" 2>&1 || fail "groff failed on $page"
        [ -s "$tmp/groff.log" ] && { fail "groff warnings on $page:"; cat "$tmp/groff.log"; }
    else
        skipped="$skipped groff"
    fi
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$tmp/man.log" || fail "man -l failed on $page"
        [ -s "$tmp/man.log" ] && { fail "man warnings on $page:"; cat "$tmp/man.log"; }
    else
        skipped="$skipped man"
    fi
done

# Each installed page names every other installed program's page.
for page in "$tmp/prefix/$mandir"/man1/*.1; do
    for other in "$tmp/prefix/$mandir"/man1/*.1; do
        [ "$other" = "$page" ] && continue
        name=$(basename "$other" .1 | sed 's/-/\\\\-/g')
        grep -q "^\.BR $name (1)" "$page" || fail "$(basename "$page") does not name $(basename "$other" .1)(1)"
    done
done

# The installed documents: well-formed, and their links resolve where they are.
for html in "$tmp/prefix/$docdir"/*.html; do
    [ -f "$html" ] || continue
    if command -v xmllint >/dev/null 2>&1; then
        xmllint --noout "$html" >"$tmp/xmllint.log" 2>&1 ||
            { fail "$html is not well-formed:"; head -n 5 "$tmp/xmllint.log"; }
    else
        echo "SKIP: xmllint not found (Debian package libxml2-utils); HTML not checked"
    fi
    for link in $(grep -o 'href="[^"#]*' "$html" | sed 's/^href="//'); do
        case $link in http:* | https:* | mailto:* | data:*) continue ;; esac
        [ -e "$(dirname "$html")/$link" ] || fail "$(basename "$html") links to $link, not installed beside it"
    done
    grep -q 'src="handout/' "$html" && fail "$(basename "$html") refers to its diagrams instead of carrying them"
done
# Every relative link of an installed page reaches a file installed beside it.
for page in "$tmp/prefix/$docdir"/*.md; do
    [ -f "$page" ] || continue
    for link in $(grep -o '](\([^)#]*\)' "$page" | sed 's/^](//'); do
        case $link in http:* | https:* | mailto:* | '') continue ;; esac
        [ -e "$(dirname "$page")/$link" ] || fail "$(basename "$page") links to $link, not installed beside it"
    done
done
if [ -f "$tmp/prefix/$docdir/reading-a-run.html" ]; then
    [ -f "$tmp/prefix/$docdir/worksheet.md" ] || fail "docs/worksheet.md is not installed"
fi
# The worksheet tool, as installed: a document that parses as XML.
worksheet=$tmp/prefix/$bindir/nibring-worksheet
if [ -x "$worksheet" ]; then
    "$worksheet" --key 0123456789 --line abcd --answers >"$tmp/answers.html" ||
        fail "installed nibring-worksheet: status $?"
    if command -v xmllint >/dev/null 2>&1; then
        xmllint --noout "$tmp/answers.html" || fail "the installed worksheet tool's answers are not well-formed"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
# A part left out shows in ctest's summary as a skipped test (status 77), not
# only under -V.
case $skipped in *groff*) echo "SKIP: groff not found (Debian package groff-base); page rendering not checked" ;; esac
case $skipped in *man*) echo "SKIP: man not found (Debian package man-db); man -l not checked" ;; esac
if [ -n "$skipped" ]; then
    echo "install test passed, except the manual page checks above"
    exit 77
fi
echo "install test passed"
