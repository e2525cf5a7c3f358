#!/usr/bin/env python3
"""Times proxysort --check against an asyncio checker on pretend proxies.

usage: check_rounds.py TOOL ROUNDS [--quick]

Two lists, every address in 127.0.0.0/8: 4,000 HTTP proxies of which 800
accept and never answer, tried with -j 1000 -t 2 (no checker can finish in
less than 2 s); and 20,000 addresses where nothing listens, which refuse at
once. Each round runs both checkers on each list, alternating which goes
first, and takes each one's wall time and CPU time (user + system, from the
reaped process). The pretend proxies are served by a process of their own,
whose time is nobody's (pretend_proxies.c, built here with cc: one thread
with epoll, so that the proxies' speed does not hide the checkers'). Both
must write the same list. Prints a table.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
TIMEOUT = 2
JOBS = int(os.environ.get("CHECK_JOBS", "1000"))


def addresses(second, count):
    return [f"127.{second}.{i // 250}.{i % 250 + 1}" for i in range(count)]


def write_lines(path, lines, port=None):
    with open(path, "w", newline="") as f:
        for line in lines:
            f.write(f"{line}:{port}\r\n" if port else f"{line}\n")


def run(argv, cwd):
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"check_rounds: {' '.join(argv)} ended with {child.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_pretend_proxies(work, port, files, who):
    """Builds pretend_proxies.c in `work` and serves, on `port`, the address
    files named (in work) in its order; returns the server once it is ready,
    which stops when its standard input is closed."""
    subprocess.run(["cc", "-O2", "-o", f"{work}/pretend_proxies",
                    f"{HERE}/pretend_proxies.c"], check=True)
    server = subprocess.Popen(
        [f"{work}/pretend_proxies", str(port)] +
        [f"{work}/{name}" for name in files],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if server.stdout.readline().strip() != "ready":
        sys.exit(f"{who}: the pretend proxies did not start")
    return server


def main():
    tool, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    quick = "--quick" in sys.argv
    live_count, silent_every, refused_count = (
        (200, 5, 1000) if quick else (4000, 5, 20000))
    work = tempfile.mkdtemp()
    port = free_port()
    # Highest address first, as the tool writes them: the peer keeps its
    # input's order, so both lists come out the same.
    proxies = sorted(addresses(88, live_count),
                     key=lambda a: [int(f) for f in a.split(".")],
                     reverse=True)
    silent = [a for i, a in enumerate(proxies) if i % silent_every == 0]
    answering = [a for a in proxies if a not in set(silent)]
    refusing = sorted(addresses(89, refused_count),
                      key=lambda a: [int(f) for f in a.split(".")],
                      reverse=True)
    write_lines(f"{work}/answering", answering)
    write_lines(f"{work}/silent", silent)
    write_lines(f"{work}/live.txt", proxies, port)
    write_lines(f"{work}/refusing.txt", refusing, port)
    server = start_pretend_proxies(work, port, ["answering", "silent"],
                                   "check_rounds")
    try:
        results = {}
        for name in ("live", "refusing"):
            commands = {
                "proxysort": [tool, "-c", "--private", "-j", str(JOBS),
                              "-t", str(TIMEOUT),
                              "-p", str(port), f"{name}.txt", "-o",
                              f"{name}.proxysort"],
                "asyncio": [PYTHON, f"{HERE}/peers/asyncio_check.py",
                            f"{name}.txt", f"{name}.asyncio", "--jobs",
                            str(JOBS), "--timeout", str(TIMEOUT)],
            }
            times = {c: [] for c in commands}
            for round_number in range(rounds + 1):
                order = list(commands)
                if round_number % 2:
                    order.reverse()
                for command in order:
                    wall, cpu = run(commands[command], work)
                    if round_number > 0:  # the first round warms up
                        times[command].append((wall, cpu))
            with open(f"{work}/{name}.proxysort", "rb") as a, \
                    open(f"{work}/{name}.asyncio", "rb") as b:
                ours, theirs = a.read(), b.read()
            if ours != theirs:
                sys.exit(f"check_rounds: the two checkers kept other proxies "
                         f"on {name}")
            kept = ours.count(b"\n")
            results[name] = (kept, times)
    finally:
        server.stdin.close()
        server.wait()
    report(results, live_count, len(silent), refused_count)


def report(results, live_count, silent_count, refused_count):
    print("| list | kept | checker | median wall s | wall vs proxysort, paired"
          " | median CPU s | CPU vs proxysort, paired |")
    print("|---|---:|---|---:|---:|---:|---:|")
    labels = {"live": f"{live_count} ({silent_count} silent), -t {TIMEOUT}",
              "refusing": f"{refused_count} refusing"}
    for name, (kept, times) in results.items():
        ours = times["proxysort"]
        for command, measured in times.items():
            walls = [w for w, _ in measured]
            cpus = [c for _, c in measured]
            wall_ratio = statistics.median(
                w / o[0] for (w, _), o in zip(measured, ours))
            cpu_ratio = statistics.median(
                c / max(o[1], 1e-6) for (_, c), o in zip(measured, ours))
            print(f"| {labels[name]} | {kept} | {command} | "
                  f"{statistics.median(walls):.3f} | {wall_ratio:.2f}x | "
                  f"{statistics.median(cpus):.3f} | {cpu_ratio:.2f}x |")
    live_wall = statistics.median(w for w, _ in results["live"][1]["proxysort"])
    print(f"\nproxysort on the live list: {live_wall / TIMEOUT:.2f}x the "
          f"{TIMEOUT} s that no checker can beat")


if __name__ == "__main__":
    main()
