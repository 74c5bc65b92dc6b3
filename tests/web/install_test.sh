#!/bin/sh
# Installs the web build into a temporary prefix and checks that the page lands
# under share/nibring/ unchanged.
#
# usage: install_test.sh CMAKE BINARY_DIR DATADIR
set -u
cmake=$1 build=$2 datadir=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
"$cmake" --install "$build" --prefix "$tmp" >"$tmp/log" 2>&1 || { cat "$tmp/log"; echo "FAIL: cmake --install"; exit 1; }
page=$tmp/$datadir/nibring/nibring.html
cmp "$build/nibring.html" "$page" || { echo "FAIL: no copy of the page at $datadir/nibring/nibring.html"; exit 1; }
# Every link of the page to an installed document finds it there.
links=$(grep -o 'href="\.\./doc/[^"]*"' "$page" | sed 's/^href="\.\.\///; s/"$//')
[ -n "$links" ] || { echo "FAIL: the page links to no installed document"; exit 1; }
for link in $links; do
  [ -f "$tmp/$datadir/$link" ] || { echo "FAIL: the page links to ../$link, which is not installed at $datadir/$link"; exit 1; }
done
echo "install test passed: $datadir/nibring/nibring.html and the documents it links to ($(echo $links | tr '\n' ' '))"
