#!/usr/bin/env python3
"""Fails when a core folder of SourceCode/LapTimer (or share/WebAPI) includes a header of a
higher layer.

Headers are included by plain name, so each name is looked up among the headers of every role
folder; a file outside ui/ may name only its own layer's headers and those of layers below it.
ui/ folders sit above the whole core and are not checked. Run from anywhere:
    check_layers.py [source root]
"""
import os
import re
import sys

# Lowest first; keep in step with SourceCode/CMakeLists.txt.
LAYERS = ["common", "stores", "webapi", "laptiming", "logger", "project", "sport", "device",
          "sessions", "views", "reports", "export", "tracks", "photo", "map", "update", "app"]
# Layers kept outside the root, as paths relative to it.
ELSEWHERE = {"webapi": os.path.join("..", "share", "WebAPI")}
UI = len(LAYERS)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(rel):
    """Rank of a path relative to SourceCode/LapTimer; None outside the role folders."""
    for layer, where in ELSEWHERE.items():
        if rel.startswith(where + os.sep):
            rest = rel[len(where) + 1:].split(os.sep)
            return UI if "ui" in rest[:-1] else LAYERS.index(layer)
    parts = rel.split(os.sep)
    if parts[0] not in LAYERS or parts[0] in ELSEWHERE:
        return None
    return UI if "ui" in parts[1:-1] else LAYERS.index(parts[0])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "SourceCode", "LapTimer")
    root = os.path.normpath(root)
    unknown = sorted(d for d in os.listdir(root)
                     if os.path.isdir(os.path.join(root, d)) and d not in LAYERS)
    if unknown:
        print("folders with no place in the layer order: " + ", ".join(unknown))
        return 1

    files = []
    owners = {}
    tops = [root] + [os.path.join(root, w) for w in ELSEWHERE.values()]
    for d, _, names in (walked for top in tops for walked in os.walk(top)):
        for n in names:
            rel = os.path.relpath(os.path.join(d, n), root)
            rank = layer_of(rel)
            if rank is None or not n.endswith((".h", ".hpp", ".cpp", ".c", ".inc")):
                continue
            files.append((rel, rank))
            if n.endswith((".h", ".hpp")):
                owners.setdefault(n, []).append((rel, rank))

    bad = []
    for name, where in sorted(owners.items()):
        if len(where) > 1:
            bad.append(f"{name}: one header name in several folders: "
                       + ", ".join(r for r, _ in where))
    for rel, rank in sorted(files):
        if rank == UI:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for lineNo, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or os.path.basename(m.group(1)) not in owners:
                    continue
                target, targetRank = owners[os.path.basename(m.group(1))][0]
                if targetRank > rank:
                    upper = "ui" if targetRank == UI else LAYERS[targetRank]
                    bad.append(f"{rel}:{lineNo}: includes {m.group(1)} ({target}), "
                               f"a header of the higher layer {upper}")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} layer violation(s); order, lowest first: " + " ".join(LAYERS))
        return 1
    print(f"{len(files)} files checked against the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
