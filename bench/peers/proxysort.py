#!/usr/bin/env python3
# The few lines of Python a user would write instead. Like the tool, it
# writes the list line by line; --buffered writes it in one go, to show what
# that flush costs.
import re
import sys

ENTRY = re.compile(r"(\d+)\.(\d+)\.(\d+)\.(\d+):([^@]*)")
GROUPS = ("8080", "80", "3128")

found = {group: [] for group in GROUPS}
with open("incoming.txt", encoding="latin-1") as f:
    for token in f.read().split():
        m = ENTRY.match(token)
        if not m:
            continue
        for group in GROUPS:
            if m.group(5).startswith(group):
                found[group].append(tuple(int(x) for x in m.groups()[:4]))
                break

buffering = -1 if "--buffered" in sys.argv else 1
with open("New_proxy_list.txt", "w", buffering=buffering, newline="\r\n") as out:
    for group in GROUPS:
        for address in sorted(found[group], reverse=True):
            out.write("%d.%d.%d.%d:%s\n" % (*address, group))
