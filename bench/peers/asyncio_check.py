#!/usr/bin/env python3
"""What a user would write to keep only the HTTP proxies that answer.

usage: asyncio_check.py LIST OUTPUT [--jobs N] [--timeout SECONDS]

Reads a list of a.b.c.d:port lines and writes, in the same order, those
whose proxy answers a request with an HTTP status line within the timeout:
asyncio, a semaphore of N connections at once (default 1000). Each distinct
proxy is tried once. The request asks for the reserved name "invalid", as
proxysort's does.
"""
import argparse
import asyncio
import re
import resource

REQUEST = (b"GET http://invalid/ HTTP/1.1\r\nHost: invalid\r\n"
           b"User-Agent: check\r\nConnection: close\r\n\r\n")
STATUS = re.compile(rb"HTTP/1\.[01] \d{3}[ \r\n]")


async def answers(address, port):
    reader, writer = await asyncio.open_connection(address, port)
    try:
        writer.write(REQUEST)
        return STATUS.match(await reader.readexactly(13)) is not None
    finally:
        writer.close()


async def check(proxy, semaphore, timeout):
    address, port = proxy.rsplit(":", 1)
    async with semaphore:
        try:
            return await asyncio.wait_for(answers(address, int(port)), timeout)
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
            return False


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("list")
    parser.add_argument("output")
    parser.add_argument("--jobs", type=int, default=1000)
    parser.add_argument("--timeout", type=float, default=5)
    args = parser.parse_args()
    with open(args.list) as f:
        lines = [line.strip() for line in f if line.strip()]
    proxies = list(dict.fromkeys(lines))
    semaphore = asyncio.Semaphore(args.jobs)
    verdicts = await asyncio.gather(
        *(check(p, semaphore, args.timeout) for p in proxies))
    alive = {p for p, ok in zip(proxies, verdicts) if ok}
    with open(args.output, "w", newline="") as f:
        f.writelines(line + "\r\n" for line in lines if line in alive)


if __name__ == "__main__":
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    asyncio.run(main())
