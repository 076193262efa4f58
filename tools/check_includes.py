#!/usr/bin/python3
"""Checks the includes between the units of src/.

A unit is a header with its source file of the same name (src/rtf/scanner.h
and src/rtf/scanner.cpp); a file without a header is a unit of its own.
Fails (exit 1) when
  - a quoted include names a file by its path from the including file's
    folder instead of from src/ or include/ (includes are relative to src/:
    "rtf/scanner.h", never "scanner.h" or "../rtf/scanner.h"), or
  - the units include each other in a cycle (A -> B -> ... -> A).

  check_includes.py [ROOT]      ROOT: the repository (default: this script's parent's parent)
  check_includes.py --graph     prints the unit graph instead (one "unit: deps" line each)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")


def unit_of(path):
    """src/rtf/scanner.cpp -> rtf/scanner"""
    return os.path.splitext(path)[0]


def read_graph(root):
    src = os.path.join(root, "src")
    public = os.path.join(root, "include")
    graph = {}
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            unit = unit_of(rel)
            deps = graph.setdefault(unit, set())
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if os.path.isfile(os.path.join(src, target)) and ".." not in target.split("/"):
                    dep = unit_of(target)
                    if dep != unit:
                        deps.add(dep)
                elif os.path.isfile(os.path.join(public, target)):
                    pass  # a public header
                else:
                    local = os.path.normpath(os.path.join(folder, target))
                    found = os.path.isfile(local)
                    if not found and ".." not in target.split("/"):
                        continue  # made by the build (a generated table), or not there yet
                    problems.append('%s: #include "%s" is not a path from src/ or include/' % (rel, target))
                    # Still follow it, so that a cycle through it is found too.
                    if found and local.startswith(src + os.sep):
                        dep = unit_of(os.path.relpath(local, src).replace(os.sep, "/"))
                        if dep != unit:
                            deps.add(dep)
    return graph, problems


def find_cycles(graph):
    """Strongly connected components with more than one unit (Tarjan)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    cycles = []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in graph:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return cycles


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    graph, problems = read_graph(root)
    if "--graph" in argv:
        for unit in sorted(graph):
            print("%s: %s" % (unit, " ".join(sorted(graph[unit]))))
        return 0
    for cycle in find_cycles(graph):
        problems.append("include cycle between units: " + " <-> ".join(cycle))
    for p in problems:
        print(p, file=sys.stderr)
    if not problems:
        print("%d units in src/, no include cycle" % len(graph))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
