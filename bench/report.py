#!/usr/bin/env python3
"""Prints the benchmark table from the hyperfine exports of bench/run.

usage: report.py WORKDIR WORKLOAD...
"""
import glob
import json
import os
import statistics
import sys

# workload -> (times faster than pipeline, than python, at most x floor,
#              peak MiB), None where there is no target.
TARGETS = {
    "w1": (1.5, 2.5, 1.25, 10),
    "w2": (1.5, 2.5, 1.25, 10),
    "w3": (3.5, None, None, None),
}
NAMES = ["proxysort", "pipeline", "python", "python-unflushed", "floor"]


def medians(work, workload):
    times = {}
    for path in glob.glob(os.path.join(work, f"{workload}.*.json")):
        for result in json.load(open(path))["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
    return {name: statistics.median(t) for name, t in times.items()}, times


def read_table(path):
    table = {}
    for line in open(path):
        fields = line.split()
        table[tuple(fields[:-1])] = int(fields[-1])
    return table


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    work, workloads = sys.argv[1], sys.argv[2:]
    peaks = read_table(os.path.join(work, "peaks"))
    lines = read_table(os.path.join(work, "lines"))
    print("| workload | lines out | command | median ms | proxysort faster by"
          " | peak MiB |")
    print("|---|---:|---|---:|---:|---:|")
    checks = []
    for workload in workloads:
        median, times = medians(work, workload)
        tool = median["proxysort"]
        for name in NAMES:
            ratio = median[name] / tool
            peak = peaks[(workload, name)] / 1024
            print(f"| {workload} | {lines[(workload,)]} | {name} "
                  f"| {median[name] * 1000:.1f} | {ratio:.2f}x | {peak:.1f} |")
        target = TARGETS.get(workload)
        if target is None:
            continue
        pipe, python, floor, memory = target
        pipe_ratio = median["pipeline"] / tool
        checks.append(f"{workload}: {pipe_ratio:.2f}x faster than the pipeline"
                      f" (target {pipe}x) {verdict(pipe_ratio >= pipe)}")
        if python:
            ratio = median["python"] / tool
            checks.append(f"{workload}: {ratio:.2f}x faster than Python"
                          f" (target {python}x) {verdict(ratio >= python)}")
        if floor:
            ratio = tool / median["floor"]
            checks.append(f"{workload}: {ratio:.2f}x the floor's time"
                          f" (target at most {floor}x) {verdict(ratio <= floor)}")
        if memory:
            peak = peaks[(workload, "proxysort")] / 1024
            checks.append(f"{workload}: peak {peak:.1f} MiB"
                          f" (target at most {memory}) {verdict(peak <= memory)}")
        runs = len(times["proxysort"])
        checks.append(f"{workload}: {runs} runs of each command")
    print()
    for line in checks:
        print(line)


if __name__ == "__main__":
    main()
