#!/usr/bin/env python3
"""scripts/check-layers against includes and link edges that disagree.

Each case copies src/ and tests/ to a temporary folder, changes one thing there (a line added
to a file, a folder added, an edge added to or taken from the build's layer graph) and runs
the check over the copy: it must fail, naming the place. The unchanged copy must pass, so that
each failure comes from the change alone. The real sources are never touched.

    test_check_layers.py --check scripts/check-layers --graph BUILD/layer-graph.json --root SRC
"""
import argparse
import copy
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile


def first(root, pattern):
    found = sorted(glob.glob(os.path.join(root, pattern)))
    if not found:
        sys.exit(f"no file matches {pattern}")
    return os.path.relpath(found[0], root)


def append(rel, line):
    """A change that adds `line` at the end of the file; the expected text names the line."""
    def change(root, graph):
        path = os.path.join(root, rel)
        with open(path, encoding="utf-8") as f:
            n = len(f.read().splitlines())
        with open(path, "a", encoding="utf-8") as f:
            f.write(line + "\n")
        return f"{rel}:{n + 1}:"
    return change


def make_folder(rel):
    def change(root, graph):
        os.makedirs(os.path.join(root, rel))
        with open(os.path.join(root, rel, "extra.h"), "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
        return f"{rel}: a folder that belongs to no layer"
    return change


def edit_graph(target, add=(), remove=(), expect=""):
    def change(root, graph):
        t = graph["targets"][target]
        for key in ("links", "interface"):
            t[key] = [d for d in t[key] if d not in remove] + list(add)
        return expect
    return change


def run(args, root, graph):
    path = os.path.join(root, "layer-graph.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(graph, f)
    return subprocess.run([sys.executable, args.check, "--graph", path, root],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--graph", required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    with open(args.graph, encoding="utf-8") as f:
        graph = json.load(f)
    src = args.root
    for header in ("src/tour/tour.h", "src/shell/windows.h"):
        if not os.path.isfile(os.path.join(src, header)):
            sys.exit(f"{header} is gone: choose another header of a window layer")
    disk_cpp = first(src, "src/disk/*.cpp")
    disk_h = first(src, "src/disk/*.h")
    platform_cpp = first(src, "src/platform/*.cpp")
    fs_cpp = first(src, "src/fs/*.cpp")
    fs_h = first(src, "src/fs/*.h")
    model_test = first(src, "tests/model/*.cpp")

    # (what is changed, the change, the texts the check must print)
    cases = [
        ("angle brackets from a core folder", append(disk_cpp, "#include <tour/tour.h>"),
         ["src/tour/tour.h"]),
        ("a '..' inside the path", append(platform_cpp, '#include "platform/../shell/windows.h"'),
         ["src/shell/windows.h"]),
        ("spaces after the '#'", append(disk_h, "#  include <shell/windows.h>"),
         ["src/shell/windows.h"]),
        ("a path relative to the file", append(fs_cpp, '#include "../tour/tour.h"'),
         ["src/tour/tour.h"]),
        ("a Qt header in a core folder", append(fs_h, "#include <QString>"),
         ["Qt header <QString>", "vexa_fs builds without Qt"]),
        ("an include without its link edge", append(model_test, '#include "disk/sector_io.h"'),
         ["test_model includes", "src/disk/sector_io.h", "does not link"]),
        ("a link edge without an include",
         edit_graph("test_model", add=["vexa_disk"],
                    expect="test_model links vexa_disk but includes nothing from it"), []),
        ("a layer's edge taken away",
         edit_graph("vexa_fs", remove=["vexa_disk"],
                    expect="of vexa_disk, which vexa_fs does not link"), ["src/fs/"]),
        ("Qt linked into a core layer",
         edit_graph("vexa_model", add=["Qt6::Core"],
                    expect="vexa_model builds without Qt, but links Qt6::Core"), []),
        ("a cycle", edit_graph("vexa_platform", add=["vexa_fs"], expect="has a cycle"), []),
    ]
    if graph["windows"]:
        cases.append(("a folder of no layer", make_folder("src/disk/extra"), []))
    else:
        print("skipped: a folder of no layer (the windows are not configured in this build)")

    failures = 0
    with tempfile.TemporaryDirectory(prefix="check-layers-") as tmp:
        def fresh():
            root = os.path.join(tmp, "tree")
            shutil.rmtree(root, ignore_errors=True)
            for top in ("src", "tests"):
                shutil.copytree(os.path.join(src, top), os.path.join(root, top),
                                ignore=shutil.ignore_patterns("__pycache__", "*.img"))
            return root

        base = run(args, fresh(), graph)
        if base.returncode != 0:
            print("the unchanged copy fails the check:\n" + base.stdout)
            return 1
        for what, change, texts in cases:
            root = fresh()
            g = copy.deepcopy(graph)
            texts = [change(root, g)] + texts
            out = run(args, root, g)
            missing = [t for t in texts if t not in out.stdout]
            if out.returncode != 1 or missing:
                failures += 1
                print(f"FAIL {what}: exit {out.returncode}, missing {missing}\n{out.stdout}")
            else:
                shown = next(line for line in out.stdout.splitlines() if texts[0] in line)
                print(f"ok   {what}: {shown}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
