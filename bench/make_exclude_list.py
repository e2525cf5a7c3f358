#!/usr/bin/env python3
"""Writes a list of ranges for -x, the same bytes for the same arguments.

usage: make_exclude_list.py OUTPUT [COUNT]

COUNT entries (default 10,000) as block lists are written: Spamhaus DROP's
"; ..." heads and "a.b.c.d/N ; SBLn" lines, FireHOL netsets' "# ..." heads
and bare entries, some with a "#" note after them, blank lines between the
parts. Prefixes run from /8 to /32, most of them /16 to /24, as on those
lists; about one entry in twenty is a single address, written bare or as /32.
Every 50th entry is an address of w1 (make_workload.py), so that the stage
leaves some of its proxies out beside those the ranges happen to hold.
"""
import random
import sys

import make_workload

# (prefix length, weight): DROP and the netsets are mostly /16 to /24, with a
# few large blocks, which hold most of the addresses.
PREFIXES = [(8, 1), (10, 2), (12, 6), (13, 8), (14, 15), (15, 25), (16, 120),
            (17, 80), (18, 120), (19, 160), (20, 200), (21, 220), (22, 600),
            (23, 500), (24, 1200), (25, 60), (26, 60), (27, 50), (28, 50),
            (29, 40), (30, 30), (31, 10), (32, 150)]


def w1_addresses(count):
    rng = random.Random(20261216)
    entries = [make_workload.entry(rng, make_workload.MIXED_PORTS)
               for _ in range(99_999)]
    return [e.split(":", 1)[0] for e in entries[::99_999 // count][:count]]


def dotted(value):
    return ".".join(str(value >> shift & 255) for shift in (24, 16, 8, 0))


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000
    rng = random.Random(20261218)
    bits, weights = zip(*PREFIXES)
    known = iter(w1_addresses(count // 50 + 1))
    lines = ["; Spamhaus DROP List 2026/12/18 - (c) 2026 The Spamhaus Project",
             "; https://www.spamhaus.org/drop/drop.txt",
             "; Last-Modified: Fri, 18 Dec 2026 04:12:55 GMT", ";",
             "#", "# firehol_level1", "# ipv4 hash:net ipset", "#", ""]
    for n in range(count):
        if n == count // 2:
            lines += ["", "# netset part: bare entries", ""]
        if n % 50 == 49:
            lines.append(f"{next(known)} # seen in a scraped list")
            continue
        prefix = rng.choices(bits, weights)[0]
        # The lowest address of the block, as the lists write it.
        start = rng.randrange(1 << 32) & ~((1 << (32 - prefix)) - 1)
        entry = dotted(start) if prefix == 32 and rng.random() < 0.5 \
            else f"{dotted(start)}/{prefix}"
        if n < count // 2:
            entry += f" ; SBL{100000 + rng.randrange(600000)}"
        elif rng.random() < 0.1:
            entry += " # abuse"
        lines.append(entry)
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
