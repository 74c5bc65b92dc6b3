#!/bin/sh
# The class set as a printer gets it: worksheets and answers printed to PDF
# by headless Chromium on A4 and on Letter; every page must carry its
# student's "page i of N" head, in order, N even, so that no section runs
# over onto a page of its own and two-sided printing keeps each student apart;
# and a class of 30 gets a roster of one page.
# usage: print_test.sh NIBRING_WORKSHEET CHROMIUM PDFTOTEXT
set -eu
tool=$1 chromium=$2 pdftotext=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/print_test_XXXXXX")
trap 'rm -rf "$dir"' EXIT
printf 'Ada Lovelace\nZo\303\253 \303\205ngstr\303\266m\nBartholomew Featherstonehaugh-Cholmondeley\n' > "$dir/class.txt"
"$tool" --class "$dir/class.txt" --output-dir "$dir/set" --seed 20261225 > /dev/null
sandbox=
[ "$(id -u)" = 0 ] && sandbox=--no-sandbox
status=0
for file in worksheets answers; do
  for size in A4 letter; do
    sed "s/@page { margin: 1.2cm; }/@page { margin: 1.2cm; size: $size; }/" \
      "$dir/set/$file.html" > "$dir/$file-$size.html"
    "$chromium" --headless $sandbox --disable-gpu --no-pdf-header-footer \
      --user-data-dir="$dir/profile" --print-to-pdf="$dir/$file-$size.pdf" \
      "file://$dir/$file-$size.html" 2> /dev/null
    "$pdftotext" -layout "$dir/$file-$size.pdf" "$dir/$file-$size.txt"
    # One page a form feed; each page's head "NAME · TITLE · page I of N".
    if ! awk -v what="$file on $size" '
      BEGIN { RS = "\f"; expect = 1 }
      NF == 0 { next }
      {
        if (!match($0, /page [0-9]+ of [0-9]+/)) {
          printf "%s: page %d has no head, a section ran over:\n%s\n", what, NR, substr($0, 1, 300)
          bad = 1; exit
        }
        split(substr($0, RSTART, RLENGTH), w, " ")
        if (w[2] != expect) { printf "%s: page %d is headed page %s, not %d\n", what, NR, w[2], expect; bad = 1; exit }
        if (w[4] % 2 != 0) { printf "%s: a sheet of %s pages\n", what, w[4]; bad = 1; exit }
        expect = (w[2] == w[4]) ? 1 : expect + 1
        pages++
      }
      END { if (!bad && expect != 1) { printf "%s: the last sheet stops short\n", what; bad = 1 }
            if (!bad) printf "%s: %d pages, every one headed\n", what, pages
            exit bad }' "$dir/$file-$size.txt"; then
      status=1
    fi
  done
done
# The roster of a class of 30 is one page on either paper.
i=1
while [ $i -le 30 ]; do echo "Student with a longer name $i"; i=$((i + 1)); done > "$dir/thirty.txt"
"$tool" --class "$dir/thirty.txt" --output-dir "$dir/thirty" --seed 1 > /dev/null
for size in A4 letter; do
  sed "s/@page { margin: 1.2cm; }/@page { margin: 1.2cm; size: $size; }/" \
    "$dir/thirty/roster.html" > "$dir/roster-$size.html"
  "$chromium" --headless $sandbox --disable-gpu --no-pdf-header-footer \
    --user-data-dir="$dir/profile" --print-to-pdf="$dir/roster-$size.pdf" \
    "file://$dir/roster-$size.html" 2> /dev/null
  "$pdftotext" "$dir/roster-$size.pdf" "$dir/roster-$size.txt"
  pages=$(awk 'BEGIN { RS = "\f" } NF > 0 { n++ } END { print n }' "$dir/roster-$size.txt")
  if [ "$pages" = 1 ]; then
    echo "roster of 30 on $size: one page"
  else
    echo "roster of 30 on $size: $pages pages, not one"
    status=1
  fi
done
exit $status
