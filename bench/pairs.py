#!/usr/bin/env python3
"""Paired runs of the inspector against a peer tool, and the goals their ratios are held to.

    pairs.py run --label TEXT --ours CMD --peer CMD [--runs N] [--warmup N] [--drop-caches]
                 [--goal EXPR ...] [--json FILE]
    pairs.py slope --label TEXT [--goal EXPR ...] FILE.json ...

`run` starts the two commands in turns, ours then the peer, then the peer then ours, and so
on, so that whatever else the machine does falls on both alike; each run is a whole process
from its start, its standard output thrown away. The timed runs give the wall time and the
processor time (user and system). The peak memory is /usr/bin/time -f %M of further runs in
turns (--memory-runs, 3 unless given): the kernel's maximum resident set size, which a
process started straight from this script would inherit from the script itself. The ratios
are ours over the peer's, one a pair; their medians are the figures the goals are held to.
With --drop-caches the page cache is dropped before every run (as root only; otherwise the
runs are made from a warm cache, and the output says so).

A goal is FIGURE<=NUMBER, where FIGURE is wall, cpu or peak (the median of the pairs'
ratios) or ours_peak_mib, ours_wall_s (our own median). `slope` reads the JSON files of
`run` over trees of growing size (each with --files given to `run`) and fits the log-log
slope of the peak memory against the files, for ours and for the peer, over the whole range
and from each size to the next; its goal figures are ours_slope and ours_steepest (the
largest of the steps), and the same for the peer. The exit status is 3 when a goal is missed,
0 when all are met.
"""
import argparse
import json
import math
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

FIGURES = ("wall", "cpu", "peak")


def drop_caches():
    """True when the page cache was dropped."""
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def run_once(argv, drop, memory=False):
    """One run: its wall and processor seconds, or with `memory` its peak in KiB."""
    if drop:
        drop_caches()
    if memory:
        with tempfile.NamedTemporaryFile("r") as out:
            r = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, *argv],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            failed(argv, r.returncode, r.stderr)
            return {"peak": int(out.read().split()[-1])}
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    failed(argv, os.waitstatus_to_exitcode(status), err)
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime}


def failed(argv, code, err):
    if code != 0:
        sys.exit(f"pairs: {shlex.join(argv)} exited {code}: {err.strip()[:400]}")


def spread(xs):
    return f"[{min(xs):.3g} .. {max(xs):.3g}]"


def check_goals(goals, figures):
    missed = 0
    for g in goals:
        name, _, bound = g.partition("<=")
        if name not in figures:
            sys.exit(f"pairs: no figure {name!r} for goal {g!r} (have {', '.join(figures)})")
        value, limit = figures[name], float(bound)
        ok = value <= limit
        missed += not ok
        print(f"  goal {name} <= {limit:g}: {value:.3g}  {'PASS' if ok else 'FAIL'}")
    return missed


def cmd_run(a):
    ours, peer = shlex.split(a.ours), shlex.split(a.peer)
    dropped = a.drop_caches and drop_caches()
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("pairs: /usr/bin/time is needed (apt-get install time)")
    for _ in range(a.warmup):
        run_once(ours, dropped)
        run_once(peer, dropped)
    runs = {"ours": [], "peer": []}
    for i in range(max(a.runs, a.memory_runs)):
        order = ("ours", "peer") if i % 2 == 0 else ("peer", "ours")
        for who in order:
            argv = ours if who == "ours" else peer
            r = run_once(argv, dropped) if i < a.runs else {}
            if i < a.memory_runs:
                r.update(run_once(argv, dropped, memory=True))
            runs[who].append(r)
    ratios = {f: [o[f] / p[f] if p[f] else math.inf
                  for o, p in zip(runs["ours"], runs["peer"]) if f in o]
              for f in FIGURES}
    med = {who: {f: statistics.median(r[f] for r in runs[who] if f in r) for f in FIGURES}
           for who in runs}
    rmed = {f: statistics.median(ratios[f]) for f in FIGURES}

    cache = ("page cache dropped before each run" if dropped else
             "page cache NOT dropped (needs root): warm runs" if a.drop_caches else
             "warm page cache")
    print(f"{a.label}: {a.runs} paired runs after {a.warmup} warm-up pairs, {cache}")
    for who, argv in (("ours", ours), ("peer", peer)):
        m, walls = med[who], [r["wall"] * 1000 for r in runs[who] if "wall" in r]
        cv = statistics.pstdev(walls) / statistics.mean(walls) * 100
        print(f"  {who:4s}  wall {m['wall'] * 1000:9.2f} ms {spread(walls)} (spread {cv:.0f} %)"
              f"  cpu {m['cpu'] * 1000:9.2f} ms  peak {m['peak'] / 1024:7.1f} MiB"
              f"  {shlex.join(argv)}")
    print(f"  ratio ours/peer, medians of the pairs: wall {rmed['wall']:.3f}"
          f" {spread(ratios['wall'])}, cpu {rmed['cpu']:.3f} {spread(ratios['cpu'])},"
          f" peak {rmed['peak']:.3f}")
    figures = dict(rmed)
    figures["ours_peak_mib"] = med["ours"]["peak"] / 1024
    figures["ours_wall_s"] = med["ours"]["wall"]
    missed = check_goals(a.goal, figures)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"label": a.label, "files": a.files, "cache": cache, "runs": runs,
                       "ratios": ratios, "medians": med, "ratio_medians": rmed,
                       "missed": missed}, f, indent=1)
    return 3 if missed else 0


def fit(xs, ys):
    """The least-squares slope of log y against log x."""
    lx, ly = [math.log(x) for x in xs], [math.log(y) for y in ys]
    mx, my = statistics.mean(lx), statistics.mean(ly)
    return sum((x - mx) * (y - my) for x, y in zip(lx, ly)) / sum((x - mx) ** 2 for x in lx)


def cmd_slope(a):
    rows = sorted((json.load(open(p)) for p in a.files), key=lambda r: r["files"])
    files = [r["files"] for r in rows]
    print(f"{a.label}: peak memory against files, log-log")
    for r in rows:
        print(f"  {r['files']:>9,} files: ours {r['medians']['ours']['peak'] / 1024:7.1f} MiB,"
              f" peer {r['medians']['peer']['peak'] / 1024:7.1f} MiB")
    figures = {}
    for who in ("ours", "peer"):
        peaks = [r["medians"][who]["peak"] for r in rows]
        steps = [fit(files[k:k + 2], peaks[k:k + 2]) for k in range(len(rows) - 1)]
        figures[f"{who}_slope"] = fit(files, peaks)
        figures[f"{who}_steepest"] = max(steps)
        each = ", ".join(f"{files[k]:,}->{files[k + 1]:,}: {e:.2f}" for k, e in enumerate(steps))
        print(f"  {who}: exponent {figures[f'{who}_slope']:.2f} over {files[0]:,}->{files[-1]:,}"
              f" (from step to step {each})")
    return 3 if check_goals(a.goal, figures) else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("run")
    r.add_argument("--label", required=True)
    r.add_argument("--ours", required=True)
    r.add_argument("--peer", required=True)
    r.add_argument("--runs", type=int, default=11)
    r.add_argument("--warmup", type=int, default=2)
    r.add_argument("--memory-runs", type=int, default=3)
    r.add_argument("--drop-caches", action="store_true")
    r.add_argument("--goal", action="append", default=[])
    r.add_argument("--files", type=int, default=0)
    r.add_argument("--json")
    s = sub.add_parser("slope")
    s.add_argument("--label", required=True)
    s.add_argument("--goal", action="append", default=[])
    s.add_argument("files", nargs="+")
    a = ap.parse_args()
    sys.exit(cmd_run(a) if a.cmd == "run" else cmd_slope(a))


if __name__ == "__main__":
    main()
