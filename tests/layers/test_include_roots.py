#!/usr/bin/env python3
"""A layer's include roots hold the headers of the layers it links and no others.

Compiles small files with the flags the build uses for a file of src/disk/ (from
compile_commands.json): the includes of disk's own headers and of the layers below it
compile; those of a layer above (fs, shell, tour), however written, do not find the header.

    test_include_roots.py --compile-commands BUILD/compile_commands.json --root SRC
"""
import argparse
import glob
import json
import os
import shlex
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    with open(args.compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    disk = os.path.join(os.path.abspath(args.root), "src", "disk") + os.sep
    entry = next((e for e in entries if e["file"].startswith(disk)), None)
    if entry is None:
        sys.exit("no file of src/disk/ in the compile commands")
    own = os.path.relpath(sorted(glob.glob(disk + "*.h"))[0], os.path.join(args.root, "src"))
    fs = os.path.relpath(sorted(glob.glob(os.path.join(args.root, "src", "fs", "*.h")))[0],
                         os.path.join(args.root, "src"))

    # (the include line, whether it compiles)
    cases = [
        (f'#include "{own}"', True),
        ('#include "model/program.h"', True),
        ("#include <platform/dates.h>", True),
        (f'#include "{fs}"', False),
        ("#include <tour/tour.h>", False),
        ('#include "platform/../shell/windows.h"', False),
        ("#  include <shell/windows.h>", False),
    ]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="include-roots-") as tmp:
        probe = os.path.join(tmp, "probe.cpp")
        argv = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
        # The same compiler and flags, the probe for the source, syntax only.
        out = []
        skip = False
        for a in argv:
            if skip:
                skip = False
            elif a == "-o":
                skip = True
            elif a not in ("-c", entry["file"]):
                out.append(a)
        out += ["-fsyntax-only", probe]
        for line, compiles in cases:
            with open(probe, "w", encoding="utf-8") as f:
                f.write(line + "\n")
            run = subprocess.run(out, cwd=entry["directory"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
            ok = (run.returncode == 0) == compiles and (compiles or "No such file" in run.stdout
                                                        or "not found" in run.stdout)
            said = "compiles" if run.returncode == 0 else "does not compile"
            print(f"{'ok  ' if ok else 'FAIL'} {line}: {said}")
            if not ok:
                failures += 1
                print(run.stdout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
