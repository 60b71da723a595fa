#!/usr/bin/env python3
"""Reads numerion's includes and fails when one runs back up the layers, when the record layer
reaches past the kernels' public headers, when a program file includes a test helper, or when
headers include each other in a cycle. The layers, top down: app/ (and Utilita.h), bigarith/ (and
BigArith.h), kernels/, kernels/x86_64/.

  python3 check_layers.py [numerion folder]
"""

import pathlib
import re
import sys

LAYERS = ["app", "bigarith", "kernels", "x86_64"]
# The kernels' own headers the layers above never include.
KERNEL_INTERNAL = {"divmod_internal.h", "mul_internal.h", "mul_basecase.h", "ntt_transform.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"numerion/([^"]+)"', re.M)


def layer(rel):
    """The layer of a path below numerion/, or None for the test helpers."""
    parts = rel.split("/")
    if parts[0] == "testing":
        return None
    if rel == "Utilita.h":
        return "app"
    if rel == "BigArith.h":
        return "bigarith"
    if parts[0] == "kernels":
        return "x86_64" if len(parts) > 2 and parts[1] == "x86_64" else "kernels"
    return parts[0]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent)
    files = sorted(p for p in root.rglob("*") if p.suffix in (".h", ".cpp"))
    faults = []
    graph = {}
    for path in files:
        rel = path.relative_to(root).as_posix()
        here = layer(rel)
        is_test = path.name.endswith("_test.cpp") or here is None
        targets = INCLUDE.findall(path.read_text(encoding="utf-8"))
        graph[rel] = [t for t in targets if t.endswith(".h")]
        for target in targets:
            there = layer(target)
            if there is None:
                if not is_test:
                    faults.append(f"{rel}: a program file includes the test helper {target}")
                continue
            if here is None:
                continue
            if LAYERS.index(there) < LAYERS.index(here):
                faults.append(f"{rel}: includes {target}, a layer above its own")
            if (here in ("app", "bigarith") and there in ("kernels", "x86_64")
                    and (there == "x86_64" or pathlib.Path(target).name in KERNEL_INTERNAL)):
                faults.append(f"{rel}: includes {target}, which is internal to the kernels")
            if here == "app" and there in ("kernels", "x86_64") and not is_test:
                faults.append(f"{rel}: the window reaches the kernels ({target})")

    # Cycles among the headers, by depth-first search.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                faults.append("include cycle: " + " -> ".join(trail + [node, nxt]))
            elif nxt not in state:
                visit(nxt, trail + [node])
        state[node] = "done"

    for node in graph:
        if node not in state:
            visit(node, [])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
