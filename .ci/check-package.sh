#!/usr/bin/env bash
# Makes the packages and checks them as a user would get them: the Debian
# packages built from debian/ by dpkg-buildpackage, unpacked with dpkg-deb -x
# into a temporary root, the program run on a known transcript, lintian
# without a tag; the Windows .zip through the standard package target,
# unpacked, every .exe there, its program run under wine on the same
# transcript. The tools expected are those the native build installs.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

. .ci/wine-work.sh

failures=0
fail() {
  echo "   FAIL: $*"
  failures=$((failures + 1))
}

known=tests/model/known/abcd
# run_known LABEL COMMAND...: the known transcript's input in, its output and
# status expected.
# handout_in DIR WHERE: the handout (where pandoc made it) is in DIR, and every
# page it links to is there beside it.
handout_in() {
  local dir=$1 where=$2 link
  [ -f build/doc/reading-a-run.html ] || { echo "   no pandoc: $where has no handout"; return; }
  [ -s "$dir/reading-a-run.html" ] || { fail "reading-a-run.html is not in $where"; return; }
  for link in $(grep -o 'href="[^"#]*' "$dir/reading-a-run.html" | sed 's/^href="//'); do
    case $link in http:* | https:* | mailto:*) continue ;; esac
    [ -e "$dir/$link" ] || fail "the handout in $where links to $link, which is not beside it"
  done
  echo "   $where: the handout and the pages it links to"
}

run_known() {
  local label=$1 status
  shift
  set +e
  "$@" <"$known.in" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  if [ "$status" = "$(tr -d ' \r\n' <"$known.status")" ] && cmp -s "$work/out" "$known.out"; then
    echo "   $label: the transcript of $known.in, status $status"
  else
    fail "$label: status $status, transcript $(cmp "$work/out" "$known.out" 2>&1 | head -n 1)"
  fi
}

echo ">> the tools the native build installs"
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
cmake --install build --prefix "$work/prefix" >/dev/null
mapfile -t programs < <(cd "$work/prefix/bin" && LC_ALL=C ls)
echo "   ${programs[*]}"

echo ">> Debian packages, from debian/ with dpkg-buildpackage"
# The tree as it stands (committed or not), in a folder of its own: the
# build writes its packages beside the tree. The suite already ran on this
# source (the README's test command), so this build skips it; the fresh
# systems build with it. The page's package where emscripten is.
version=$(dpkg-parsechangelog -S Version)
mkdir -p "$work/package"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - 2>/dev/null |
  tar -x -C "$work/package" --one-top-level="nibring-$version"
profiles=nocheck
command -v em++ >/dev/null || profiles+=,pkg.nibring.noweb
(cd "$work/package/nibring-$version" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -us -uc --build-profiles="$profiles") \
  >"$work/dpkg-buildpackage.log" 2>&1 || {
  tail -n 40 "$work/dpkg-buildpackage.log"
  exit 1
}
deb=$(ls "$work"/package/nibring_"$version"_*.deb)
echo "   ${deb##*/}: $(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')$(stat -c %s "$deb") bytes"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
case $depends in *libc6*) ;; *) fail "no libc6 among the computed dependencies" ;; esac

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not in the package"
  [ -s "$root/usr/share/man/man1/$program.1.gz" ] || fail "$program.1.gz is not in the package"
  # The program reads standard input; every tool answers --help.
  [ "$program" = nibring ] || "$root/usr/bin/$program" --help >/dev/null ||
    fail "usr/bin/$program --help: status $?"
done
for file in usr/share/doc/nibring/copyright usr/share/doc/nibring/changelog.gz \
  usr/share/doc-base/nibring.nibring-reading-a-run; do
  [ -s "$root/$file" ] || fail "$file is not in the package"
done
handout_in "$root/usr/share/doc/nibring" "the .deb"
web=$(ls "$work"/package/nibring-web_"$version"_all.deb 2>/dev/null || true)
if [ -n "$web" ]; then
  dpkg-deb -x "$web" "$work/web-root"
  page=$work/web-root/usr/share/nibring/nibring.html
  grep -q '<title>' "$page" 2>/dev/null || fail "nibring-web has no page at usr/share/nibring/nibring.html"
  echo "   ${web##*/}: usr/share/nibring/nibring.html, $(stat -c %s "$page") bytes$(
    cmp -s "$page" build-web/nibring.html && echo ", the web preset's page byte for byte")"
else
  echo "   no em++ (Debian package emscripten): built with pkg.nibring.noweb, no nibring-web"
fi
run_known "installed usr/bin/nibring" "$root/usr/bin/nibring"
[ -s "$work/err" ] && fail "standard error: $(cat "$work/err")"

# lintian refuses to run some checks as root but still runs the rest. Every
# tag is shown and fails (--pedantic, --display-info): the source and every
# binary package, each tag mended or overridden with its reason in debian/;
# only Debian 12's word on the override Debian 13 needs is let pass
# (debian/source/lintian-overrides).
changes=$(ls "$work"/package/nibring_"$version"_*.changes)
lintian --pedantic --display-info "$changes" >"$work/lintian.log" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/   lintian: /' || true
tags=$(grep -E '^[EWIP]: ' "$work/lintian.log" |
  grep -cvE '^I: nibring source: unused-override out-of-date-standards-version( |$)' || true)
echo "   lintian $(dpkg-query -W -f '${Version}' lintian) --pedantic --display-info on the source and the binaries: $tags tags"
[ "$tags" = 0 ] || fail "lintian --pedantic reports tags on the source or the packages"

# What each hardening flag leaves in a program, read from the program itself:
# bound at start (BIND_NOW), a read-only relocation table (GNU_RELRO), the
# stack protector's and the fortified calls' entry points, no .comment.
for program in "${programs[@]}"; do
  file="$root/usr/bin/$program"
  missing=()
  readelf -d "$file" | grep -qE 'BIND_NOW|FLAGS.*NOW' || missing+=(bindnow)
  readelf -lW "$file" | grep -q GNU_RELRO || missing+=(relro)
  nm -D "$file" | grep -q ' U __stack_chk_fail' || missing+=(stack-protector)
  nm -D "$file" | grep -qE ' U __[a-z_]*_chk(@|$)' || missing+=(fortify)
  readelf -SW "$file" | grep -qE '\] \.comment ' && missing+=(".comment stripped")
  if [ ${#missing[@]} -eq 0 ]; then
    echo "   usr/bin/$program: bindnow, relro, stack protector, fortified calls, no .comment"
  else
    fail "usr/bin/$program lacks: ${missing[*]}"
  fi
done

# The packaged programs are hardened (dpkg-buildflags); the same program
# built without it must print the same transcripts, and what the hardening
# costs a run is counted in instructions.
echo ">> hardened against plain"
cmake --preset default -B "$work/plain" -DNIBRING_HARDENING=OFF -DNIBRING_TESTS=OFF >/dev/null
cmake --build "$work/plain" --target nibring -j 8 >/dev/null
for input in tests/model/known/*.in tests/regression/*.input bench/input-4.txt bench/input-80.txt; do
  [ -f "$input" ] || continue
  "$root/usr/bin/nibring" <"$input" >"$work/hardened.out" 2>/dev/null && hardened=0 || hardened=$?
  "$work/plain/nibring" <"$input" >"$work/plain.out" 2>/dev/null && plain=0 || plain=$?
  if [ "$hardened" != "$plain" ] || ! cmp -s "$work/hardened.out" "$work/plain.out"; then
    fail "$input: the hardened program prints another transcript or status ($hardened, $plain)"
  fi
done
echo "   the same transcripts and status on the known, regression and benchmark inputs"
if command -v valgrind >/dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$2" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
  }
  for input in bench/input-4.txt bench/input-80.txt; do
    plain=$(instructions "$work/plain/nibring" "$input")
    hardened=$(instructions "$root/usr/bin/nibring" "$input")
    echo "   instructions per run, $input: plain $plain, hardened $hardened" \
      "($(awk -v a="$plain" -v b="$hardened" 'BEGIN { printf "%+.2f %%", (b - a) * 100 / a }'))"
  done
else
  echo "   no valgrind: the instructions per run are not counted"
fi

echo ">> Windows .zip"
cmake --preset windows >/dev/null
rm -f build-windows/nibring-*.zip
cmake --build --preset windows --target package >"$work/cpack-windows.log" 2>&1 || {
  cat "$work/cpack-windows.log"
  exit 1
}
zip=$(ls build-windows/nibring-*.zip)
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
top=$(ls "$work/zip")
echo "   $zip: $(cd "$work/zip/$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')"
for program in "${programs[@]}"; do
  [ -f "$work/zip/$top/$program.exe" ] || fail "$program.exe is not in the .zip"
  grep -q 'SYNOPSIS' "$work/zip/$top/$program.txt" 2>/dev/null ||
    fail "$program.txt, its rendered manual page, is not in the .zip"
done
for file in README.md LICENSE; do
  [ -s "$work/zip/$top/$file" ] || fail "$file is not in the .zip"
done
handout_in "$work/zip/$top" "the .zip"
mkdir -p "$WINEPREFIX"
wineserver -p
run_known "nibring.exe from the .zip under wine" wine "$work/zip/$top/nibring.exe"

took=$(($(date +%s) - started))
if [ "$failures" -ne 0 ]; then
  echo "packages: $failures check(s) failed ($took s)" >&2
  exit 1
fi
echo "packages: the .deb and the .zip hold what they should and run ($took s)"
