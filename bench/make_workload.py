#!/usr/bin/env python3
"""Writes a benchmark input list, the same bytes for the same arguments.

usage: make_workload.py w1|w2|w3|quick OUTPUT
  w1     99,999 scraped entries, mixed ports, some annotated
  w2     99,999 entries, all on port 8080
  w3     5,000 scraped entries
  quick  500 scraped entries, for checking that the benchmark runs
"""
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


def main():
    kind, path = sys.argv[1], sys.argv[2]
    count, ports = {
        "w1": (99_999, MIXED_PORTS),
        "w2": (99_999, ["8080"]),
        "w3": (5_000, MIXED_PORTS),
        "quick": (500, MIXED_PORTS),
    }[kind]
    rng = random.Random(20261216)
    with open(path, "w", newline="\r\n") as out:
        for _ in range(count):
            out.write(entry(rng, ports) + "\n")


if __name__ == "__main__":
    main()
