#!/usr/bin/env python3
"""How true the key search's time left is when the machine's load changes.

Runs nibring-keysearch on CPUS CPUs (taskset, --threads CPUS) with its standard
error on a terminal (a pty 200 columns wide), reads every progress line as it
is drawn and notes when; busy loops pinned to the same CPUs start or stop
when the search reaches a given share. Both run at a raised priority
(--nice, -10 by default, as root), so that the load they make is the one that
changes, and other users of a shared machine count for little beside it. When the search ends, each update's
time left is held to the time the search then actually took. The estimate
the tool had before it took the rate over a recent window (keys left at the
whole run's mean rate) is worked out from the same lines, so both are judged
on one run.

    bench/keysearch_estimate.py [--tool build/nibring-keysearch] [--cpus 4]
        [--part 1/8] [--rounds 2] [--nice -10]

Scenarios: steady; the load doubled at 5 % (a busy loop a CPU); doubled from
the start and gone at 5 %; a quarter more from 50 %. Each round runs every
scenario once, so they alternate; the load average is printed beside each.
Exit status 1 when an update after the first 10 % of a run (and before its
last second) is more than 25 % off, 0 otherwise. --summary TRACE prints the
table again from a trace that --trace wrote.
"""
import argparse
import fcntl
import os
import pty
import re
import statistics
import struct
import subprocess
import sys
import termios
import time

PAIR = "61626364:372d4137"  # abcd under AAAAAAAAAA; any pair searches as fast
LINE = re.compile(rb"\s(\d+\.\d) % (\d+) of (\d+) keys, \S+ keys/s, (.+?) left")


def seconds_of(text):
    """The tool's duration text ("12.3 s", "5 min 54 s", "1 h 02 min", "1.5 days")."""
    text = text.strip()
    m = re.fullmatch(r"(\d+(?:\.\d+)?) s", text)
    if m:
        return float(m.group(1))
    m = re.fullmatch(r"(\d+) min (\d+) s", text)
    if m:
        return 60 * int(m.group(1)) + int(m.group(2))
    m = re.fullmatch(r"(\d+) h (\d+) min", text)
    if m:
        return 3600 * int(m.group(1)) + 60 * int(m.group(2))
    m = re.fullmatch(r"(\d+(?:\.\d+)?) days", text)
    if m:
        return 86400 * float(m.group(1))
    return None


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


NICE = []


def busy_loops(cpus, count):
    return [
        subprocess.Popen(NICE + ["taskset", "-c", cpus, "sh", "-c", "while :; do :; done"])
        for _ in range(count)
    ]


def stop(loops):
    for p in loops:
        p.kill()
    for p in loops:
        p.wait()


def run(tool, cpus, part, start_loops, change_at, change_to):
    """One search; returns [(seconds, share, shown_left, mean_rate_left)], the end time."""
    cpu_list = ",".join(str(c) for c in cpus)
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
    loops = busy_loops(cpu_list, start_loops)
    changed = False
    began = time.monotonic()
    tool_run = subprocess.Popen(
        NICE + ["taskset", "-c", cpu_list, tool, "--pair", PAIR, "--part", part,
         "--threads", str(len(cpus))],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    updates = []
    pending = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        now = time.monotonic() - began
        pending += chunk
        *lines, pending = re.split(rb"[\r\n]", pending)
        for line in lines:
            m = LINE.search(line)
            if not m:
                continue
            share = float(m.group(1)) / 100
            done, total = int(m.group(2)), int(m.group(3))
            shown = seconds_of(m.group(4).decode())
            mean_left = (total - done) / (done / now) if done > 0 else None
            updates.append((now, share, shown, mean_left))
            if not changed and share >= change_at:
                changed = True
                if change_to > len(loops):
                    loops += busy_loops(cpu_list, change_to - len(loops))
                else:
                    stop(loops[change_to:])
                    del loops[change_to:]
    tool_run.wait()
    ended = time.monotonic() - began
    os.close(master)
    stop(loops)
    return updates, ended


def errors_of(updates, ended, which):
    """Each update's error after the first 10 % (and before the last second, where
    the end's own overhead outweighs it), as a share of the time then left."""
    errors = []
    for now, share, shown, mean_left in updates:
        left = shown if which == "shown" else mean_left
        actual = ended - now
        if share < 0.10 or left is None or actual < 1.0:
            continue
        errors.append((abs(left - actual) / actual, share))
    return errors


def judged(updates, ended, which):
    """"worst % (at share) / median % / updates over 25 %" for one estimate."""
    errors = errors_of(updates, ended, which)
    if not errors:
        return 0.0, "none"
    worst, at = max(errors)
    over = sum(1 for e, _ in errors if e > 0.25) / len(errors)
    median = statistics.median(e for e, _ in errors)
    return worst, (f"{100 * worst:.1f} % ({100 * at:.0f} %) / {100 * median:.1f} % / "
                   f"{100 * over:.0f} %")


def summary(path):
    """The table again from a trace written by --trace (its runs in order)."""
    runs = []
    for line in open(path):
        name, now, share, shown, mean_left, actual = line.rstrip("\n").split("\t")
        now = float(now)
        if not runs or runs[-1][0] != name or now < runs[-1][1][-1][0]:
            runs.append((name, []))
        runs[-1][1].append((now, float(share), None if shown == "None" else float(shown),
                            None if mean_left == "None" else float(mean_left), float(actual)))
    for name, rows in runs:
        ended = rows[-1][0] + rows[-1][4]
        updates = [(now, share, shown, mean_left) for now, share, shown, mean_left, _ in rows]
        print(f"| {name} | {judged(updates, ended, 'shown')[1]} | "
              f"{judged(updates, ended, 'mean')[1]} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default="build/nibring-keysearch")
    parser.add_argument("--cpus", type=int, default=4)
    parser.add_argument("--part", default="1/8")
    parser.add_argument("--nice", type=int, default=-10)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--trace", help="a file for every update: scenario, seconds, share, "
                        "time left shown, at the mean rate, actually")
    parser.add_argument("--only", help="run only the scenarios whose names hold this")
    parser.add_argument("--summary", metavar="TRACE", help="only print the table of a trace")
    args = parser.parse_args()
    if args.summary:
        summary(args.summary)
        return 0
    trace = open(args.trace, "w") if args.trace else None
    if args.nice < 0 and os.geteuid() != 0:
        args.nice = 0
    if args.nice != 0:
        NICE.extend(["nice", "-n", str(args.nice)])
    allowed = sorted(os.sched_getaffinity(0))
    cpus = allowed[-args.cpus:]
    c = len(cpus)
    scenarios = [
        ("steady", 0, 1.0, 0),
        ("load doubled at 5 %", 0, 0.05, c),
        ("load doubled, gone at 5 %", c, 0.05, 0),
        ("a quarter more load from 50 %", 0, 0.50, max(1, c // 4)),
    ]
    print(f"nibring-keysearch --part {args.part} on CPUs {cpus} ({c} threads), pair {PAIR}, "
          f"nice {args.nice}")
    print("| round | scenario | load avg before | run | time left shown: worst error (at) / "
          "median / updates over 25 % | at the whole run's mean rate: the same |")
    print("| --- | --- | --- | --- | --- | --- |")
    failed = False
    for r in range(1, args.rounds + 1):
        for name, start_loops, at, to in scenarios:
            if args.only and args.only not in name:
                continue
            before = load_average()
            updates, ended = run(args.tool, cpus, args.part, start_loops, at, to)
            for now, share, shown, mean_left in updates:
                if trace:
                    print(f"{name}\t{now:.2f}\t{share:.3f}\t{shown}\t{mean_left}\t{ended - now:.2f}",
                          file=trace, flush=True)
            shown, shown_text = judged(updates, ended, "shown")
            failed = failed or shown > 0.25
            print(f"| {r} | {name} | {before} | {ended:.1f} s, {len(updates)} updates | "
                  f"{shown_text} | {judged(updates, ended, 'mean')[1]} |", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
