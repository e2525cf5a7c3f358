#!/usr/bin/env python3
"""Times proxysort -c any against -c KIND on a list that mixes the kinds.

usage: kinds_check.py TOOL ROUNDS [--quick]

One list, every address in 127.0.0.0/8: a fifth of its proxies accept and
never answer, the rest are HTTP, SOCKS5 and SOCKS4 proxies, a third each,
served by pretend_proxies.c (built here with cc) in a process of its own.
Each round runs -c any and -c http, -c socks5, -c socks4 (-t 2, -j 1000),
in an order that turns each round, and takes each run's wall time and CPU
time (user + system, from the reaped process). -c any must keep exactly
the proxies the three runs keep between them, each with the kind of the
run that kept it. Prints a table: -c any against the slowest single run of
its round, and against the three one after another.
"""
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_rounds import addresses, free_port, run, \
    start_pretend_proxies, write_lines  # noqa: E402

TIMEOUT = 2
JOBS = 1000
KINDS = ("http", "socks5", "socks4")


def main():
    tool, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    count = 300 if "--quick" in sys.argv else 3000
    work = tempfile.mkdtemp()
    port = free_port()
    proxies = addresses(87, count)
    served = {"silent": proxies[0::5]}
    rest = [a for i, a in enumerate(proxies) if i % 5 != 0]
    for k, kind in enumerate(KINDS):
        served[kind] = rest[k::3]
    for name, listed in served.items():
        write_lines(f"{work}/{name}", listed)
    write_lines(f"{work}/mixed.txt", proxies, port)
    server = start_pretend_proxies(
        work, port, ["http", "silent", "socks5", "socks4"], "kinds_check")
    commands = {
        kind: [tool, "-c", kind, "--private", "-j", str(JOBS), "-t",
               str(TIMEOUT), "-p", str(port), "-f", "url", "mixed.txt",
               "-o", f"{kind}.txt"]
        for kind in ("any",) + KINDS
    }
    times = {c: [] for c in commands}
    try:
        for round_number in range(rounds + 1):
            order = list(commands)
            turn = round_number % len(order)
            for command in order[turn:] + order[:turn]:
                measured = run(commands[command], work)
                if round_number > 0:  # the first round warms up
                    times[command].append(measured)
    finally:
        server.stdin.close()
        server.wait()
    lines = {}
    for command in commands:
        with open(f"{work}/{command}.txt") as f:
            lines[command] = set(f.read().split())
    if lines["any"] != lines["http"] | lines["socks5"] | lines["socks4"]:
        sys.exit("kinds_check: -c any kept other proxies than the three runs")
    if len(lines["any"]) != len(rest):
        sys.exit(f"kinds_check: {len(lines['any'])} kept of {len(rest)}")
    report(times, count, len(served["silent"]), len(lines["any"]))


def report(times, count, silent, kept):
    print(f"| {count} proxies ({silent} silent), -t {TIMEOUT} | "
          "median wall s | median CPU s |")
    print("|---|---:|---:|")
    for command, measured in times.items():
        print(f"| -c {command} | {statistics.median(w for w, _ in measured):.3f}"
              f" | {statistics.median(c for _, c in measured):.3f} |")
    any_walls = [w for w, _ in times["any"]]
    slowest = [max(times[k][i][0] for k in KINDS) for i in range(len(any_walls))]
    in_turn = [sum(times[k][i][0] for k in KINDS) for i in range(len(any_walls))]
    print(f"\n-c any kept {kept}: "
          f"{statistics.median(a / s for a, s in zip(any_walls, slowest)):.2f}x "
          "the slowest single kind of its round, "
          f"{statistics.median(a / t for a, t in zip(any_walls, in_turn)):.2f}x "
          "the three one after another (paired medians)")


if __name__ == "__main__":
    main()
