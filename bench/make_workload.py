#!/usr/bin/env python3
"""Writes a benchmark input list, the same bytes for the same arguments.

usage: make_workload.py w1|w2|w3|quick|m1|m10|m1-quick|m10-quick OUTPUT
       make_workload.py overlap|overlap-quick FOLDER
  w1     99,999 scraped entries, mixed ports, some annotated
  w2     99,999 entries, all on port 8080
  w3     5,000 scraped entries
  quick  500 scraped entries, for checking that the benchmark runs
  m1     1,000,000 entries as w1's; m10 10,000,000 (about 220 MB)
  overlap  ten lists of 40,000 entries as w1's, day0.txt to day9.txt in
         FOLDER, each starting 20,000 entries after the one before, so that
         most entries are in two lists (400,000 in all)
  The -quick forms are small, for checking that the benchmark runs.
"""
import os
import random
import sys

MIXED_PORTS = ["8080", "80", "3128", "8081", "8000", "1080", "443"]
NOTES = ["US", "DE-elite", "anonymous", "fast", "FR-transparent"]


def entry(rng, ports):
    address = ".".join(str(rng.randrange(256)) for _ in range(4))
    line = f"{address}:{rng.choice(ports)}"
    if rng.random() < 0.3:
        line += "@" + rng.choice(NOTES)
    return line


def overlapping(folder, span):
    """Ten lists of `span` entries, each starting span / 2 after the last."""
    rng = random.Random(20261216)
    pool = [entry(rng, MIXED_PORTS) for _ in range(span // 2 * 11)]
    for day in range(10):
        start = day * span // 2
        with open(os.path.join(folder, f"day{day}.txt"), "w",
                  newline="\r\n") as out:
            out.write("".join(e + "\n" for e in pool[start:start + span]))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind in ("overlap", "overlap-quick"):
        overlapping(path, 40_000 if kind == "overlap" else 400)
        return
    count, ports = {
        "w1": (99_999, MIXED_PORTS),
        "w2": (99_999, ["8080"]),
        "w3": (5_000, MIXED_PORTS),
        "quick": (500, MIXED_PORTS),
        "m1": (1_000_000, MIXED_PORTS),
        "m10": (10_000_000, MIXED_PORTS),
        "m1-quick": (5_000, MIXED_PORTS),
        "m10-quick": (50_000, MIXED_PORTS),
    }[kind]
    rng = random.Random(20261216)
    with open(path, "w", newline="\r\n") as out:
        # Written in batches: ten million entries one write each is slow.
        batch = []
        for _ in range(count):
            batch.append(entry(rng, ports) + "\n")
            if len(batch) == 100_000:
                out.write("".join(batch))
                batch.clear()
        out.write("".join(batch))


if __name__ == "__main__":
    main()
