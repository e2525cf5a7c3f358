#!/usr/bin/env python3
"""Times proxysort --judge against --check-url on the same pretend proxies.

usage: judge_check.py TOOL ROUNDS [--quick]

The check benchmark's live list (4,000 HTTP proxies on 127.88.x.x, one in
five silent; -j 1000 -t 2), tried once with --check-url=http://PAGE/page
and once with --judge=http://PAGE/judge, where PAGE (127.90.0.1) and every
answering proxy reply at once: to /page with the same small page, to
/judge with a judge's page that shows the request. Each run fetches the
page directly first (--check-url twice, --judge once) and then one request
a proxy, so the two should cost the same. Rounds alternate which goes
first; the ratios are paired. Both must keep the same proxies.
"""
import os
import statistics
import sys
import tempfile

from check_rounds import TIMEOUT, JOBS, addresses, free_port, run, \
    start_pretend_proxies, write_lines


def main():
    tool, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    count = 200 if "--quick" in sys.argv else 4000
    work = tempfile.mkdtemp()
    port = free_port()
    proxies = addresses(88, count)
    silent = proxies[::5]
    answering = [a for a in proxies if a not in set(silent)] + ["127.90.0.1"]
    write_lines(f"{work}/answering", answering)
    write_lines(f"{work}/silent", silent)
    write_lines(f"{work}/live.txt", proxies, port)
    server = start_pretend_proxies(work, port, ["answering", "silent"],
                                   "judge_check")
    page = f"http://127.90.0.1:{port}"
    base = [tool, "--private", "-j", str(JOBS), "-t", str(TIMEOUT), "-p",
            str(port), "live.txt", "-o"]
    commands = {
        "--check-url": base + ["url.txt", f"--check-url={page}/page"],
        "--judge": base + ["judge.txt", f"--judge={page}/judge"],
    }
    times = {c: [] for c in commands}
    try:
        for round_number in range(rounds + 1):
            order = list(commands)
            if round_number % 2:
                order.reverse()
            for command in order:
                measured = run(commands[command], work)
                if round_number > 0:  # the first round warms up
                    times[command].append(measured)
    finally:
        server.stdin.close()
        server.wait()
    with open(f"{work}/url.txt", "rb") as a, open(f"{work}/judge.txt",
                                                  "rb") as b:
        kept = a.read().count(b"\n")
        if kept != b.read().count(b"\n") or kept == 0:
            sys.exit("judge_check: the two runs kept other proxies")
    print("| run | kept | median wall s | wall vs --check-url, paired | "
          "median CPU s | CPU vs --check-url, paired |")
    print("|---|---:|---:|---:|---:|---:|")
    ours = times["--check-url"]
    for command, measured in times.items():
        wall = statistics.median(w / o[0] for (w, _), o in zip(measured, ours))
        cpu = statistics.median(
            c / max(o[1], 1e-6) for (_, c), o in zip(measured, ours))
        print(f"| {command} | {kept} | "
              f"{statistics.median(w for w, _ in measured):.3f} | "
              f"{wall:.3f}x | {statistics.median(c for _, c in measured):.3f} "
              f"| {cpu:.2f}x |")


if __name__ == "__main__":
    main()
