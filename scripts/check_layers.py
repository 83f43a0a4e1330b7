#!/usr/bin/env python3
"""Checks the include graph of src/ against the declared order of the layers.

Each folder directly under src/ belongs to one layer; a file may include headers of its own
folder and of folders in lower layers only, never of a higher layer or of another folder of
its own layer. Prints every offending include and exits 1 when there is one.
"""
import pathlib
import re
import sys

# Lowest first. Folders on one line are siblings: they may not include one another.
LAYERS = [
    ["core"],
    ["numerics", "kora"],
    ["grid"],
    ["operators", "solvers", "input"],
    ["flow", "tides"],
    ["boundary", "met", "waves"],
    ["sediment", "salinity", "structures", "output"],
    ["model"],
    ["wave_model"],
    ["steering"],
    ["run"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve() / "src"
    level = {folder: n for n, row in enumerate(LAYERS) for folder in row}
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root)
        # src/main.cpp stands above everything.
        here = rel.parts[0] if len(rel.parts) > 1 else None
        if here is not None and here not in level:
            problems.append(f"{rel}: folder '{here}' has no layer in scripts/check_layers.py")
            continue
        for lineno, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            there = m.group(1).split("/")[0]
            if there not in level or there == here or here is None:
                continue
            if level[there] >= level[here]:
                kind = "a sibling" if level[there] == level[here] else "a higher"
                problems.append(f"{rel}:{lineno}: includes {m.group(1)} from {kind} layer")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer order")
        return 1
    print("layer order kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
