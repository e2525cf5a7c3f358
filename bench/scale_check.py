#!/usr/bin/env python3
"""The scale row: 100,000 proxies of which 80,000 never answer, -t 5, at
the highest -j the open-file limit allows, idle and beside a busy core,
against the asyncio checker on the same proxies.

usage: scale_check.py TOOL [--quick] [--alone]

100,000 addresses cannot each have a listening socket under the open-file
limit, so the script runs itself in a network namespace of its own
(unshare --net, which needs root), where loopback is the only interface
and one pretend proxy on the wildcard address serves every 127.x.y.z,
answering on every fifth address (pretend_proxies.c --every 5). The tool
and the peer run in that namespace too: nothing can leave the machine.
--quick: 10,000 proxies, -t 1, the tool alone (proves it runs).
--alone: the tool on the idle machine only.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PORT = 7777
EVERY = 5  # one proxy in five answers


def run(argv, cwd):
    """Wall seconds, CPU seconds and peak KiB of one reaped process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, after.ru_maxrss


def inside(tool, quick, alone):
    count, timeout = (10_000, 1) if quick else (100_000, 5)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = tempfile.mkdtemp()
    first = 127 << 24 | 1 << 16
    with open(f"{work}/list.txt", "w") as f:
        for n in range(first, first + count):
            f.write(f"{n >> 24}.{n >> 16 & 255}.{n >> 8 & 255}.{n & 255}"
                    f":{PORT}\n")
    answering = sum(1 for n in range(first, first + count) if n % EVERY == 0)
    silent = count - answering
    subprocess.run(["cc", "-O2", "-o", f"{work}/pretend_proxies",
                    f"{HERE}/pretend_proxies.c"], check=True)
    server = subprocess.Popen(
        [f"{work}/pretend_proxies", str(PORT), "--every", str(EVERY)],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if server.stdout.readline().strip() != "ready":
        sys.exit("scale_check: the pretend proxies did not start")
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    jobs = hard - 16  # the most the tool tries at once
    limit = max(timeout, silent * timeout / jobs)
    checkers = {
        "proxysort": [tool, "-c", "--private", "-p", str(PORT), "-t",
                      str(timeout), "-j", str(jobs), "list.txt", "-o",
                      "out.proxysort"],
        "asyncio": [sys.executable, f"{HERE}/peers/asyncio_check.py",
                    "list.txt", "out.asyncio", "--jobs", str(jobs),
                    "--timeout", str(timeout)],
    }
    rows = [("proxysort", False)] if quick or alone else [
        ("proxysort", False), ("proxysort", True), ("asyncio", False)]
    print(f"{count} proxies, {silent} silent, -t {timeout}, -j {jobs}: "
          f"the timeouts' limit is {limit:.1f} s")
    print("| checker | machine | kept | wall s | wall / limit | CPU s |"
          " peak MiB |")
    print("|---|---|---:|---:|---:|---:|---:|")
    try:
        for name, loaded in rows:
            load = subprocess.Popen(["sh", "-c", "while :; do :; done"]) \
                if loaded else None
            try:
                wall, cpu, peak = run(checkers[name], work)
            finally:
                if load:
                    load.kill()
                    load.wait()
            with open(f"{work}/out.{name}", "rb") as f:
                kept = f.read().count(b"\n")
            print(f"| {name} | {'one core busy' if loaded else 'idle'} |"
                  f" {kept} | {wall:.1f} | {wall / limit:.2f}x | {cpu:.1f} |"
                  f" {peak / 1024:.0f} |")
            # The peer's count is reported; the tool must keep them all.
            if name == "proxysort" and kept != answering:
                sys.exit(f"scale_check: {name} kept {kept} of {answering}")
    finally:
        server.stdin.close()
        server.wait()


def main():
    tool = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    if os.environ.get("SCALE_CHECK_INSIDE") == "1":
        return inside(tool, quick, "--alone" in sys.argv)
    # Loopback only: a namespace of its own, or nothing.
    env = dict(os.environ, SCALE_CHECK_INSIDE="1")
    sys.exit(subprocess.run(["unshare", "--net", sys.executable,
                             os.path.abspath(__file__)] + sys.argv[1:],
                            env=env).returncode)


if __name__ == "__main__":
    main()
