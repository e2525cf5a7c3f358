#!/usr/bin/env python3
"""Times commands against each other, round by round.

usage: rounds.py DIR ROUNDS OUT.json NAME=COMMAND...

Each round runs every command once, in DIR, started with posix_spawn (no
shell in between) and timed from the spawn to the reaping; the order rotates
by one command each round, so no command always follows the same neighbour.
One round is run first and not counted. Writes the wall times, in seconds,
as {"NAME": [round 1, round 2, ...], ...}.
"""
import json
import os
import shlex
import sys
import time


def run_once(argv, cwd):
    null = os.open(os.devnull, os.O_RDWR)
    try:
        os.chdir(cwd)
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, fd)
                                            for fd in (0, 1, 2)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null)
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"rounds: {shlex.join(argv)} ended with {code}")
    return elapsed


def main():
    cwd, rounds, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    commands = []
    for pair in sys.argv[4:]:
        name, command = pair.split("=", 1)
        commands.append((name, shlex.split(command)))
    times = {name: [] for name, _ in commands}
    for round_number in range(rounds + 1):
        shift = round_number % len(commands)
        for name, argv in commands[shift:] + commands[:shift]:
            elapsed = run_once(argv, cwd)
            if round_number > 0:
                times[name].append(elapsed)
    with open(out, "w") as f:
        json.dump(times, f)


if __name__ == "__main__":
    main()
