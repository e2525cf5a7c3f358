#!/usr/bin/env python3
# The few lines of Python a user would write instead.
import re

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

with open("New_proxy_list.txt", "w", newline="\r\n") as out:
    for group in GROUPS:
        for address in sorted(found[group], reverse=True):
            out.write("%d.%d.%d.%d:%s\n" % (*address, group))
