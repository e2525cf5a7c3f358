#!/usr/bin/env python3
"""Writes a large input of one shape, to find inputs that read slowly.

usage: make_shape.py SHAPE OUTPUT [MEGABYTES]   (default 64)
  list        an ordinary list, as make_workload.py w1 writes, repeated
  zeros       zero bytes only
  zero-tokens tokens that are a lone zero byte, one a line
  blanks      white space only, all six kinds
  huge-token  one token, letters only
  dots        dots only
  colons      colons only
  digits      digits only
  endmark     an ordinary list with 0x1A 1 KiB before its end
  utf16       an ordinary list as Windows PowerShell 5.1 saves it: UTF-16
              little-endian after a byte order mark
  long-entries  an ordinary list's entries as paid and public lists write
              them: http://user:pass@address:port:Country (read with -l)
"""
import random
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from make_workload import MIXED_PORTS, entry  # noqa: E402


def ordinary(size):
    rng = random.Random(20261216)
    lines = [entry(rng, MIXED_PORTS) + "\r\n" for _ in range(100_000)]
    block = "".join(lines).encode()
    return (block * (size // len(block) + 1))[:size]


def long_entries(size):
    rng = random.Random(20261216)
    lines = []
    for _ in range(100_000):
        plain = entry(rng, MIXED_PORTS).split("@")[0]
        lines.append(f"http://user{rng.randrange(1000)}:secret@{plain}:"
                     f"{rng.choice(['Nigeria', 'Germany', 'Brazil'])}\r\n")
    block = "".join(lines).encode()
    return (block * (size // len(block) + 1))[:size]


def repeated(unit, size):
    return (unit * (size // len(unit) + 1))[:size]


def main():
    shape, path = sys.argv[1], sys.argv[2]
    size = int(sys.argv[3] if len(sys.argv) > 3 else 64) << 20
    makers = {
        "list": lambda: ordinary(size),
        "zeros": lambda: bytes(size),
        "zero-tokens": lambda: repeated(b"\0\n", size),
        "blanks": lambda: repeated(b" \t\r\n\v\f", size),
        "huge-token": lambda: repeated(b"x", size),
        "dots": lambda: repeated(b".", size),
        "colons": lambda: repeated(b":", size),
        "digits": lambda: repeated(b"0123456789", size),
        "endmark": lambda: ordinary(size - 1024) + b"\x1a" + bytes(1023),
        "utf16": lambda: b"\xff\xfe" + ordinary(size // 2 - 1).decode()
        .encode("utf-16-le"),
        "long-entries": lambda: long_entries(size),
    }
    with open(path, "wb") as out:
        out.write(makers[shape]())


if __name__ == "__main__":
    main()
