#!/usr/bin/env python3
"""Prints the benchmark tables from the files bench/run leaves in WORKDIR.

usage: report.py WORKDIR SHAPE_MEGABYTES OPTION_WORKLOAD WORKLOAD...

Ratios are taken round by round (both commands of a ratio ran in the same
round, minutes apart at most) and summarised by their median and their 25th
and 75th percentiles, so a drift in the machine's speed cancels out.
"""
import json
import os
import statistics
import sys

NAMES = ["proxysort", "pipeline", "python", "python-unflushed", "floor"]
SHAPES = ["list", "zeros", "zero-tokens", "blanks", "huge-token", "dots",
          "colons", "digits", "endmark", "utf16", "long-entries"]
# workload -> targets: at most x floor, at least x for pipeline and python
# (None: no target), at most MiB of peak memory.
TARGETS = {
    "w1": {"floor": 1.10, "pipeline": 1.8, "python": 2.7, "peak": 10},
    "w2": {"floor": 1.10, "pipeline": 1.8, "python": 2.7, "peak": 10},
    "w3": {"floor": 1.10},
}
# The tool with options against its default run: at most this many times
# its time, paired. Every run with options stays under OPTION_PEAK MiB.
# The country rows run only where their database could be written.
OPTIONS = ["default", "unique", "ten-files", "ports-1000", "lenient",
           "url", "proxychains", "csv", "json", "exclude-10000", "country-3",
           "not-country-3"]
OPTION_TARGETS = {"unique": 1.02, "ten-files": 1.03, "ports-1000": 1.10,
                  "lenient": 1.05, "url": 1.05, "proxychains": 1.05,
                  "csv": 1.05, "json": 1.05, "exclude-10000": 1.05,
                  "country-3": 1.15, "not-country-3": 1.15}
OPTION_PEAK = 10
# Large lists against the floor: at most this many times its time; the
# time per entry of ten million at most LARGE_GROWTH times that of a
# million; peak memory at most LARGE_PEAK_TIMES the input plus
# LARGE_PEAK_MIB. Ten overlapping lists with -u: at most OVERLAP_UNIQUE
# times the run without.
LARGE = ["m1", "m10"]
LARGE_FLOOR = 1.15
LARGE_GROWTH = 1.10
LARGE_PEAK_TIMES, LARGE_PEAK_MIB = 3, 8
OVERLAP_UNIQUE = 1.02
# No shape may cost more than this many times the ordinary list, per byte.
SHAPE_LIMIT = 2.0


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def paired(times, numerator, denominator):
    return quartiles([a / b for a, b in
                      zip(times[numerator], times[denominator])])


def read_table(path):
    table = {}
    for line in open(path):
        fields = line.split()
        table[tuple(fields[:-1])] = int(fields[-1])
    return table


def show(ratio):
    q1, q2, q3 = ratio
    return f"{q2:.2f}x ({q1:.2f}-{q3:.2f})"


def verdict(ok):
    return "met" if ok else "MISSED"


def workload_tables(work, workloads):
    peaks = read_table(os.path.join(work, "peaks"))
    lines = read_table(os.path.join(work, "lines"))
    print("| workload | lines out | command | median ms | vs proxysort,"
          " paired | peak MiB |")
    print("|---|---:|---|---:|---:|---:|")
    checks = []
    for workload in workloads:
        times = json.load(open(os.path.join(work, f"{workload}.json")))
        for name in NAMES:
            ratio = paired(times, name, "proxysort")
            peak = peaks[(workload, name)] / 1024
            print(f"| {workload} | {lines[(workload,)]} | {name} "
                  f"| {statistics.median(times[name]) * 1000:.1f} "
                  f"| {show(ratio)} | {peak:.1f} |")
        target = TARGETS.get(workload, {})
        if "floor" in target:
            ratio = paired(times, "proxysort", "floor")
            checks.append(f"{workload}: proxysort takes {show(ratio)} the "
                          f"floor's time (target at most {target['floor']}x)"
                          f" {verdict(ratio[1] <= target['floor'])}")
        for peer in ("pipeline", "python"):
            if peer in target:
                ratio = paired(times, peer, "proxysort")
                checks.append(f"{workload}: {peer} takes {show(ratio)} "
                              f"proxysort's time (target at least "
                              f"{target[peer]}x) "
                              f"{verdict(ratio[1] >= target[peer])}")
        if "peak" in target:
            peak = peaks[(workload, "proxysort")] / 1024
            checks.append(f"{workload}: peak {peak:.1f} MiB (target at most "
                          f"{target['peak']}) {verdict(peak <= target['peak'])}")
        checks.append(f"{workload}: {len(times['proxysort'])} rounds")
    return checks


def option_table(work, workload):
    peaks = read_table(os.path.join(work, "peaks"))
    times = json.load(open(os.path.join(work, "options.json")))
    print(f"\n| {workload} with | median ms | vs default, paired | peak MiB |")
    print("|---|---:|---:|---:|")
    checks = []
    for name in (n for n in OPTIONS if n in times):
        ratio = paired(times, name, "default")
        peak = peaks[("options", name)] / 1024
        print(f"| {name} | {statistics.median(times[name]) * 1000:.1f} "
              f"| {show(ratio)} | {peak:.1f} |")
        if name in OPTION_TARGETS:
            target = OPTION_TARGETS[name]
            checks.append(f"{workload} {name}: {show(ratio)} the default "
                          f"run's time (target at most {target}x) "
                          f"{verdict(ratio[1] <= target)}")
        checks.append(f"{workload} {name}: peak {peak:.1f} MiB (target at "
                      f"most {OPTION_PEAK}) {verdict(peak <= OPTION_PEAK)}")
    return checks


def large_table(work):
    sizes = read_table(os.path.join(work, "large"))
    by_name = {key[0]: (int(key[1]), int(key[2]), kib)
               for key, kib in sizes.items()}
    print("\n| list | entries | input MiB | median ms | ns per entry "
          "| vs floor, paired | peak MiB |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    checks = []
    per_entry = {}
    for name in LARGE:
        entries, size, kib = by_name[name]
        times = json.load(open(os.path.join(work, f"{name}.json")))
        median = statistics.median(times["proxysort"])
        per_entry[name] = median / entries
        ratio = paired(times, "proxysort", "floor")
        peak, mib = kib / 1024, size / 2**20
        print(f"| {name} | {entries} | {mib:.1f} | {median * 1000:.1f} "
              f"| {per_entry[name] * 1e9:.0f} | {show(ratio)} | {peak:.1f} |")
        checks.append(f"{name}: {show(ratio)} the floor's time (target at "
                      f"most {LARGE_FLOOR}x) {verdict(ratio[1] <= LARGE_FLOOR)}")
        limit = LARGE_PEAK_TIMES * mib + LARGE_PEAK_MIB
        checks.append(f"{name}: peak {peak:.1f} MiB (target at most "
                      f"{limit:.1f}) {verdict(peak <= limit)}")
    growth = per_entry["m10"] / per_entry["m1"]
    checks.append(f"m10/m1: {growth:.2f}x the time per entry (target at most "
                  f"{LARGE_GROWTH}x) {verdict(growth <= LARGE_GROWTH)}")
    times = json.load(open(os.path.join(work, "overlap.json")))
    ratio = paired(times, "unique", "all")
    checks.append(f"ten overlapping lists: -u {show(ratio)} the run without "
                  f"(target at most {OVERLAP_UNIQUE}x) "
                  f"{verdict(ratio[1] <= OVERLAP_UNIQUE)}")
    return checks


def shape_table(work, megabytes):
    median = {}
    for shape in SHAPES:
        times = json.load(open(os.path.join(work, f"shape-{shape}.json")))
        median[shape] = statistics.median(times["proxysort"])
    print(f"\n| shape ({megabytes} MiB) | median ms | MB/s | time per byte"
          " vs list |")
    print("|---|---:|---:|---:|")
    checks = []
    for shape in SHAPES:
        ratio = median[shape] / median["list"]
        megabytes_per_second = megabytes * 1.048576 / median[shape]
        print(f"| {shape} | {median[shape] * 1000:.1f} "
              f"| {megabytes_per_second:.0f} | {ratio:.2f}x |")
        if ratio > SHAPE_LIMIT:
            checks.append(f"shape {shape}: {ratio:.2f}x the list's time "
                          f"(target at most {SHAPE_LIMIT}x) MISSED")
    if not checks:
        checks.append(f"shapes: none above {SHAPE_LIMIT}x the list's time"
                      " per byte, met")
    return checks


def main():
    work, megabytes = sys.argv[1], int(sys.argv[2])
    option_workload, workloads = sys.argv[3], sys.argv[4:]
    checks = workload_tables(work, workloads)
    checks += option_table(work, option_workload)
    checks += large_table(work)
    checks += shape_table(work, megabytes)
    print()
    for line in checks:
        print(line)


if __name__ == "__main__":
    main()
