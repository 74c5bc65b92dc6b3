#!/usr/bin/env python3
"""Instructions a key for each target of the key search's Highway kernel,
read from its compiled code: the body of the 4-byte pair's main loop (the
longest backward jump in search_blocks<8>) divided by the keys one pass of
it tries (GROUPS groups, read from the kernel's source, x lanes/16 blocks x 15
keys).

usage: bench/keysearch_instructions.py [BUILD_DIR [OBJDUMP]]
       (default build-bench objdump; the aarch64 build: build-aarch64 aarch64-linux-gnu-objdump)
"""
import os
import re
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
library = f"{build}/tools/libnibring_keysearch.a"
lanes = {"AVX3_DL": 64, "AVX3": 64, "AVX2": 32, "SSE4": 16, "SSSE3": 16, "NEON": 16, "EMU128": 16}
objdump = sys.argv[2] if len(sys.argv) > 2 else "objdump"
source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "keysearch",
                      "kernel_hwy.cpp")
groups = int(re.search(r"constexpr int GROUPS = (\d+);", open(source).read()).group(1))
dump = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", library],
                      capture_output=True, text=True, check=True).stdout
functions = re.split(r"\n(?=[0-9a-f]+ <)", dump)
for body in functions:
    head = re.match(r"[0-9a-f]+ <void keysearch::N_(\w+)::\(anonymous namespace\)::search_blocks<8>", body)
    if not head or head.group(1) not in lanes:
        continue
    target = head.group(1)
    lines = [l for l in body.splitlines()[1:] if re.match(r"\s+[0-9a-f]+:\t", l)]
    address = [int(l.split(":")[0], 16) for l in lines]
    best = (0, 0, 0)
    for i, line in enumerate(lines):
        jump = re.search(r"\t(?:j\w+|b\.\w+|b|cbn?z|tbn?z)\s+(?:\S+,\s*)*([0-9a-f]+) <", line)
        if jump and int(jump.group(1), 16) < address[i]:
            start = address.index(int(jump.group(1), 16)) if int(jump.group(1), 16) in address else i
            if i - start > best[0]:
                best = (i - start + 1, start, i)
    count, start, end = best
    keys = groups * lanes[target] // 16 * 15
    # x86: xmm, ymm, zmm registers; Arm: v0.16b and the like.
    vector = sum(1 for l in lines[start:end + 1] if re.search(r"%[xyz]mm|\bv\d+\.|\bq\d+\b", l))
    print(f"{target.lower():8} loop of {count:5} instructions ({vector} vector) for {keys:3} keys:"
          f" {count / keys:5.2f} a key ({vector / keys:5.2f} vector)")
