#!/usr/bin/env python3
"""Instructions a key for each target of the key search's Highway kernel.

Executed: the tool searches one part of 2^16 (16,777,216 keys, a 4-byte pair
and a 16-byte one, the ratio beside) on one thread with each target under valgrind (callgrind), and the
instructions of the target's SearchBlocks (everything the kernel does: block
tables, rounds, middle check and the exact check of its hits) are divided by
the keys. Valgrind has no AVX-512, so the AVX-512 targets are not counted.

Static (--static, or for a build valgrind cannot run, such as the aarch64 one
with its objdump): the instructions of the longest loop in search_blocks<8>
divided by the keys one pass tries. Loops left rolled inside it count once,
so this undercounts; it was 13.8 against the executed 21.3 for avx2.

usage: bench/keysearch_instructions.py [BUILD_DIR]           (default build-bench)
       bench/keysearch_instructions.py --static BUILD_DIR [OBJDUMP]
       (the aarch64 build: --static build-aarch64 aarch64-linux-gnu-objdump)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PART = 65536
KEYS = 2 ** 40 // PART
PAIR = "61626364:372d4137"  # abcd under the classroom key
# The targets counted (KERNELS="avx2" counts one alone).
KERNELS = os.environ.get("KERNELS", "avx2 sse4 ssse3 portable").split()
# A 16-byte shortest line, to set its cost beside the 4-byte one's.
LONG_PAIR = "6162636465666768696a6b6c6d6e6f70:077b9d35a7cd55031ca959758e8158c8"  # under key 3A7F1C9E42


def counted(tool, kernel, pair):
    """The instructions the target's kernel executes for the part, or a reason it has none."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", tool,
                              "--kernel", kernel, "--threads", "1", "--pair", pair,
                              "--part", f"1/{PART}"], capture_output=True, text=True)
        if run.returncode not in (0, 1) or not os.path.exists(out):
            return f"not run under valgrind: {run.stderr.strip().splitlines()[-1:]}"
        report = subprocess.run(["callgrind_annotate", "--inclusive=yes", out],
                                capture_output=True, text=True, check=True).stdout
    for line in report.splitlines():
        if re.search(r"::SearchBlocks\(", line) or (kernel == "portable" and "search_each_key" in line):
            return int(line.split()[0].replace(",", ""))
    return "no kernel function in the profile"


def executed(build):
    tool = os.path.join(build, "nibring-keysearch")
    if shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None:
        sys.exit("valgrind not found (Debian package valgrind); try --static")
    for kernel in KERNELS:
        short = counted(tool, kernel, PAIR)
        if isinstance(short, str):
            print(f"{kernel:8} {short}")
            continue
        line = (f"{kernel:8} {short:>13,} instructions executed for {KEYS:,} keys:"
                f" {short / KEYS:6.2f} a key at 4 bytes")
        # The one-lane fallback is the plain encryption a key; its long line adds nothing to learn.
        if kernel != "portable":
            long = counted(tool, kernel, LONG_PAIR)
            if not isinstance(long, str):
                line += f", {long / KEYS:6.2f} at 16 bytes ({long / short:4.2f}x)"
        print(line)


def static(build, objdump):
    library = f"{build}/tools/libnibring_keysearch.a"
    lanes = {"AVX3_DL": 64, "AVX3": 64, "AVX2": 32, "SSE4": 16, "SSSE3": 16, "NEON": 16, "EMU128": 16}
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "keysearch",
                          "kernel_hwy.cpp")
    groups = int(re.search(r"constexpr int GROUPS = (\d+);", open(source).read()).group(1))
    dump = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", library],
                          capture_output=True, text=True, check=True).stdout
    for body in re.split(r"\n(?=[0-9a-f]+ <)", dump):
        head = re.match(r"[0-9a-f]+ <void keysearch::N_(\w+)::\(anonymous namespace\)::search_blocks<8>",
                        body)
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
        print(f"{target.lower():8} static loop of {count:5} instructions ({vector} vector) for {keys:3} keys:"
              f" {count / keys:5.2f} a key ({vector / keys:5.2f} vector), an undercount")


if len(sys.argv) > 1 and sys.argv[1] == "--static":
    static(sys.argv[2] if len(sys.argv) > 2 else "build-bench", sys.argv[3] if len(sys.argv) > 3 else "objdump")
else:
    executed(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
