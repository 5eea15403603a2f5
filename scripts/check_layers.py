#!/usr/bin/env python3
"""Fails when a file of SourceCode/LapTimer (or share/WebAPI) includes a header of a higher
layer.

Headers are included by plain name, so each name is looked up among the headers of every role
folder. A ui/ folder ranks just above its own folder's core: a core file may name headers of its
own layer and the layers below; a file in <layer>/ui may also name the ui headers of its own layer
and the layers below, never a higher layer's core or ui; a core file names no ui header at all.
Run from anywhere:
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
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(rel):
    """(layer index, is ui) of a path relative to SourceCode/LapTimer; None outside the role
    folders."""
    for layer, where in ELSEWHERE.items():
        if rel.startswith(where + os.sep):
            rest = rel[len(where) + 1:].split(os.sep)
            return LAYERS.index(layer), "ui" in rest[:-1]
    parts = rel.split(os.sep)
    if parts[0] not in LAYERS or parts[0] in ELSEWHERE:
        return None
    return LAYERS.index(parts[0]), "ui" in parts[1:-1]


def name_of(rank):
    layer, ui = rank
    return LAYERS[layer] + ("/ui" if ui else "")


def reaches_up(rank, target):
    """A ui file may reach its own layer's core and ui and both below; a core file its own
    layer's core and below."""
    (layer, ui), (targetLayer, targetUi) = rank, target
    return targetLayer > layer or (targetUi and not ui)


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
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for lineNo, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or os.path.basename(m.group(1)) not in owners:
                    continue
                target, targetRank = owners[os.path.basename(m.group(1))][0]
                if reaches_up(rank, targetRank):
                    bad.append(f"{rel}:{lineNo}: includes {m.group(1)} ({target}), "
                               f"a header of the higher layer {name_of(targetRank)}")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} layer violation(s); order, lowest first (each layer's ui just above "
              "its core): " + " ".join(LAYERS))
        return 1
    print(f"{len(files)} files checked against the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
