"""The marked list against this Python's Unicode character database: every
assigned code point is marked exactly when its category is Cc, Cf, Zl, Zp, or
Zs other than U+0020. Code points this database leaves unassigned (Cn) are
newer than it and are not judged."""
import subprocess
import sys
import unicodedata

listed = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
marked = set()
for line in listed.splitlines():
    first, last = (int(part, 16) for part in line.split())
    marked.update(range(first, last + 1))

wrong = []
for cp in range(0x110000):
    category = unicodedata.category(chr(cp))
    if category == "Cn":
        continue
    want = category in ("Cc", "Cf", "Zl", "Zp") or (category == "Zs" and cp != 0x20)
    if want != (cp in marked):
        wrong.append("U+%04X (%s) %s" % (cp, category, "not marked" if want else "marked"))
if wrong:
    print("Unicode %s disagrees:" % unicodedata.unidata_version, *wrong[:20], sep="\n  ")
    sys.exit(1)
print("the marked list agrees with Unicode %s" % unicodedata.unidata_version)
