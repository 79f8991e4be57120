#!/usr/bin/env python3
"""The two programs as command-line tools: their options (good and bad), the inspector's --json
documents read by Python's JSON parser and compared field by field with the text output on the
fixture images, and the progress line on a pseudo-terminal but not on a pipe.

    cli_test.py --inspect PATH [--tour PATH] --fixtures DIR [--out DIR]
"""
import argparse
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def run(cmd, env=None, **kw):
    e = dict(os.environ, TZ="UTC")
    for k in ("VEXATOUR_DRIVES", "VEXATOUR_BACKUP_DRIVES", "VEXATOUR_VOLUMES", "VEXATOUR_NT_MAJOR",
              "VEXATOUR_PLATFORM_ID"):
        e.pop(k, None)
    e.update(env or {})
    return subprocess.run(cmd, env=e, capture_output=True, timeout=120, **kw)


def fix(name):
    return os.path.join(ARGS.fixtures, name)


# ---- the text output, read back -----------------------------------------------------------

def unquote(body):
    """A quoted text (\\" \\\\ and \\xHH escaped) as the UTF-8 it spells; a byte that is not
    UTF-8 becomes U+FFFD, as in the JSON document."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == 0x5C:  # backslash
            if body[i + 1] == ord("x"):
                out.append(int(body[i + 2:i + 4], 16))
                i += 4
                continue
            out.append(body[i + 1])
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode("utf-8", "replace")


def value(word):
    if word.startswith(b"0x"):
        return int(word, 16)
    if re.fullmatch(rb"-?[0-9]+", word):
        return int(word)
    try:
        return float(word)
    except ValueError:
        return word.decode("utf-8", "replace")


def fields(line):
    """Name=value pairs of a text line as a dict; Name[...] groups as dicts of their own."""
    out, stack = {}, []
    cur = out
    i = 0
    n = len(line)
    while i < n:
        if line[i:i + 1] in (b" ",):
            i += 1
            continue
        if line[i:i + 1] == b"]":
            cur = stack.pop()
            i += 1
            continue
        m = re.compile(rb"([A-Za-z][A-Za-z0-9]*)(=|\[)").match(line, i)
        if not m:
            # A head word without a value ("PhysicalDrive0", "raw 3", "C:", "Change").
            j = line.find(b" ", i)
            j = n if j < 0 else j
            cur.setdefault("_head", []).append(line[i:j].decode("utf-8", "replace"))
            i = j
            continue
        name = m.group(1).decode()
        i = m.end()
        if m.group(2) == b"[":
            stack.append(cur)
            cur[name] = {}
            cur = cur[name]
            continue
        if line[i:i + 1] == b'"':
            j = i + 1
            while line[j:j + 1] != b'"':
                j += 2 if line[j:j + 1] == b"\\" else 1
            cur[name] = unquote(line[i + 1:j])
            i = j + 1
        else:
            j = line.find(b" ", i)
            j = n if j < 0 else j
            k = line.find(b"]", i)
            if 0 <= k < j:
                j = k
            cur[name] = value(line[i:j])
            i = j
    return out


def same(testcase, text_fields, doc, where):
    """Every field of the text is in the JSON object with the same value, and no more."""
    t = {k: v for k, v in text_fields.items() if k != "_head"}
    testcase.assertEqual(list(t.keys()), [k for k in doc.keys() if k in t], where)
    for k, v in t.items():
        if isinstance(v, dict):
            same(testcase, v, doc[k], where + " " + k)
        elif isinstance(v, float) or isinstance(doc[k], float):
            testcase.assertAlmostEqual(float(v), float(doc[k]), msg=where + " " + k)
        else:
            testcase.assertEqual(v, doc[k], where + " " + k)
            testcase.assertEqual(type(v), type(doc[k]), where + " " + k)


VARIANTS = [
    ("demo", {"VEXATOUR_DRIVES": "demo.img"}),
    ("demo-with-backup", {"VEXATOUR_DRIVES": "demo.img", "VEXATOUR_BACKUP_DRIVES": "backup.img"}),
    ("aligned", {"VEXATOUR_DRIVES": "aligned.img"}),
    ("gpt", {"VEXATOUR_DRIVES": "gpt.img"}),
]


def variant_env(v):
    return {k: fix(p) for k, p in v.items()}


class Json(unittest.TestCase):
    def both(self, env, args):
        t = run([ARGS.inspect] + args, env)
        j = run([ARGS.inspect, "--json"] + args, env)
        self.assertEqual(t.returncode, 0, t.stderr)
        self.assertEqual(j.returncode, 0, j.stderr)
        self.assertEqual(t.stderr, j.stderr)
        # Strict: one document, and its text is UTF-8.
        doc = json.loads(j.stdout.decode("utf-8"))
        return [l for l in t.stdout.split(b"\n") if l], doc

    def letters(self, env):
        lines, doc = self.both(env, ["volumes"])
        self.assertEqual(len(lines), len(doc["Volumes"]))
        for line, vol in zip(lines, doc["Volumes"]):
            f = fields(line)
            self.assertEqual(f["_head"], [vol["Volume"]])
            same(self, f, vol, "volumes")
        return [v["Volume"] for v in doc["Volumes"] if v["FsType"] in (6, 7, 11, 12)]

    def test_tables(self):
        for name, v in VARIANTS:
            env = variant_env(v)
            lines, doc = self.both(env, ["drives"])
            self.assertEqual(len(lines), len(doc["Drives"]), name)
            for n, (line, d) in enumerate(zip(lines, doc["Drives"])):
                self.assertEqual(d["PhysicalDrive"], n)
                same(self, fields(line), d, name + " drives")
            lines, doc = self.both(env, ["partitions"])
            self.assertGreater(len(lines), 0)
            self.assertEqual(len(lines), len(doc["Partitions"]), name)
            for line, p in zip(lines, doc["Partitions"]):
                f = fields(line)
                head = "raw" if "raw" in p else "unlettered"
                self.assertEqual(f["_head"], [head, str(p[head])])
                same(self, f, p, name + " partitions")
            self.letters(env)

    def test_operations(self):
        for name, v in VARIANTS:
            env = variant_env(v)
            for letter in self.letters(env):
                lines, doc = self.both(env, ["backup", letter])
                self.assertEqual(len(lines), 1)
                same(self, fields(lines[0]), doc, name + " backup " + letter)
                self.assertEqual(len(doc), 10)
                lines, doc = self.both(env, ["integrity", letter])
                f = fields(lines[0])
                f["Seconds"] = doc["Seconds"]  # a time, not a count
                same(self, f, doc, name + " integrity " + letter)
                self.assertEqual(list(doc.keys()), ["Result", "Failures", "Reads", "BytesRead",
                                                    "Seconds"])

    def files_backup(self, env, where):
        lines, doc = self.both(env, ["files-backup"])
        self.assertEqual(fields(lines[0])["Report"], doc["Report"], where)
        same(self, fields(lines[1]), doc, where)
        self.assertEqual(len(lines) - 2, len(doc["Changes"]), where)
        self.assertEqual(doc["ChangeCount"], len(doc["Changes"]))
        for line, c in zip(lines[2:], doc["Changes"]):
            f = fields(line)
            self.assertEqual(f["_head"], ["Change"])
            same(self, f, c, where + " change")
        return doc

    def test_files_backup(self):
        for name, v in VARIANTS:
            self.files_backup(variant_env(v), name)
        # A disk with changes since its backup: the changes, each with its fields.
        with tempfile.TemporaryDirectory() as tmp:
            today = os.path.join(tmp, "today.img")
            shutil.copy(fix("demo.img"), today)
            subprocess.run(["mdel", "-i", today + "@@63S", "::/CONFIG.SYS"], check=True,
                           env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
            doc = self.files_backup({"VEXATOUR_DRIVES": today, "VEXATOUR_BACKUP_DRIVES": fix("demo.img")},
                                    "changed")
            self.assertEqual([(c["Name"], c["Kind"], c["Size"]) for c in doc["Changes"]],
                             [("C:\\", "deletion", 0)])

    def folders(self, doc):
        out = []
        for p in doc["Pairs"]:
            s = p.get("System")
            if not s or not s["Attributes"] & 0x10:
                continue
            n = p["Name"]
            base, ext = n[:8].rstrip(), n[8:].strip() if len(n) == 12 and "." not in n else ""
            name = base + ("." + ext if ext else "") if len(n) == 12 and "." not in n else n.rstrip()
            if name not in (".", ".."):
                out.append(name)
        return out

    def test_dir(self):
        for name, v in VARIANTS:
            env = variant_env(v)
            for letter in self.letters(env):
                todo, seen = [letter + "\\"], 0
                while todo and seen < 12:
                    path = todo.pop(0)
                    seen += 1
                    lines, doc = self.both(env, ["dir", path])
                    self.assertEqual(fields(lines[0])["PathText"], doc["PathText"])
                    self.assertEqual(len(lines) - 1, len(doc["Pairs"]), path)
                    for line, pair in zip(lines[1:], doc["Pairs"]):
                        same(self, fields(line), pair, name + " " + path)
                    todo += [path.rstrip("\\") + "\\" + f for f in self.folders(doc)]

    def test_names_in_utf8(self):
        """A long name with a letter past ASCII: in UTF-8 in the text and in the JSON
        document."""
        with tempfile.TemporaryDirectory() as tmp:
            img = os.path.join(tmp, "disk.img")
            src = os.path.join(tmp, "caf\u00e9 cr\u00e8me.txt")
            with open(src, "w") as f:
                f.write("x" * 100)
            env = dict(os.environ, LC_ALL="C.UTF-8", MTOOLS_SKIP_CHECK="1",
                       PATH=os.environ["PATH"] + ":/usr/sbin:/sbin")
            subprocess.run(["truncate", "-s", "40M", img], check=True)
            subprocess.run(["sfdisk", "-q", img], input=b"start=63, type=6\n", check=True, env=env)
            subprocess.run(["mkfs.fat", "-F", "16", "--offset", "63", "-n", "UTF", img],
                           check=True, env=env, capture_output=True)
            subprocess.run(["mcopy", "-i", img + "@@63S", src, "::/"], check=True, env=env)
            lines, doc = self.both({"VEXATOUR_DRIVES": img}, ["dir", "C:\\"])
            names = [p["SystemLongName"].rstrip() for p in doc["Pairs"]]
            self.assertIn("caf\u00e9 cr\u00e8me.txt", names)
            self.assertIn('SystemLongName="caf\u00e9 cr\u00e8me.txt'.encode(), b"\n".join(lines))


# ---- options ---------------------------------------------------------------------------------

class Options(unittest.TestCase):
    def bad(self, program, args, name):
        r = run([program] + args)
        self.assertEqual(r.returncode, 2, (args, r.stderr))
        self.assertEqual(r.stdout, b"", args)
        err = r.stderr.decode().splitlines()
        self.assertEqual(len(err), 2 if name == "vexatour-inspect" else 3, (args, err))
        self.assertTrue(err[0].startswith(name + ": "), err)
        self.assertTrue(err[1].startswith("usage: " + name + " "), err)

    BAD = [["--no-such-option", "drives"], ["-x", "drives"], ["drives", "-d"], ["--drive"],
           ["--backup-drive"], ["--volume"], ["--volume", "C", "drives"],
           ["--volume", "1=/x", "drives"], ["--nt-major", "five", "drives"], ["--nt-major=", "drives"],
           ["--help=yes"]]

    def test_bad_options_of_the_inspector(self):
        for args in self.BAD + [["--json=1", "drives"]]:
            self.bad(ARGS.inspect, args, "vexatour-inspect")

    def test_bad_options_of_the_tour(self):
        if not ARGS.tour:
            self.skipTest("no tour program")
        # Refused before any window: no display is needed.
        for args in [[w for w in a if w != "drives"] for a in self.BAD] + [["-d"], ["stray-word"]]:
            self.bad(ARGS.tour, args, "vexatour")

    def test_help_lists_the_options_and_the_settings(self):
        programs = [ARGS.inspect] + ([ARGS.tour] if ARGS.tour else [])
        for p in programs:
            for flag in ("--help", "-h"):
                r = run([p, flag], {"QT_QPA_PLATFORM": "none-needed"})
                self.assertEqual(r.returncode, 0, r.stderr)
                out = r.stdout.decode()
                for word in ("-d, --drive PATH", "-b, --backup-drive PATH", "--volume L=PATH",
                             "--nt-major N", "VEXATOUR_DRIVES", "VEXATOUR_BACKUP_DRIVES",
                             "VEXATOUR_VOLUMES", "VEXATOUR_NT_MAJOR"):
                    self.assertIn(word, out, (p, flag))
            r = run([p, "--version"])
            self.assertEqual(r.returncode, 0)
            self.assertEqual(len(r.stdout.decode().splitlines()), 1)

    def same_output(self, a, b):
        self.assertEqual(a.returncode, 0, a.stderr)
        self.assertEqual((a.stdout, a.stderr, a.returncode), (b.stdout, b.stderr, b.returncode))

    def test_each_option_stands_for_its_setting_and_wins_over_it(self):
        i = ARGS.inspect
        demo, aligned, gpt, bk = fix("demo.img"), fix("aligned.img"), fix("gpt.img"), fix("backup.img")
        missing = "/nonexistent/disk.img"
        # Drives in order, the option over the setting.
        self.same_output(run([i, "-d", demo, "--drive", aligned, "volumes"], {"VEXATOUR_DRIVES": missing}),
                         run([i, "volumes"], {"VEXATOUR_DRIVES": demo + ":" + aligned}))
        self.same_output(run([i, "drives", "--drive=" + gpt]),
                         run([i, "drives"], {"VEXATOUR_DRIVES": gpt}))
        # Backup sides in order; an empty one keeps the drive's own, whatever the setting says.
        self.same_output(run([i, "-d", demo, "-b", bk, "files-backup"], {"VEXATOUR_BACKUP_DRIVES": missing}),
                         run([i, "files-backup"], {"VEXATOUR_DRIVES": demo, "VEXATOUR_BACKUP_DRIVES": bk}))
        with_backup = run([i, "-d", demo, "-b", bk, "files-backup"])
        kept = run([i, "-d", demo, "-b", "", "files-backup"], {"VEXATOUR_BACKUP_DRIVES": bk})
        self.same_output(kept, run([i, "files-backup"], {"VEXATOUR_DRIVES": demo}))
        self.assertNotEqual(kept.stdout, with_backup.stdout)
        self.same_output(run([i, "-d", aligned, "-b", "", "-b", demo, "volumes"]),
                         run([i, "volumes"], {"VEXATOUR_DRIVES": aligned, "VEXATOUR_BACKUP_DRIVES": ":" + demo}))
        # Letters: the option's map takes the setting's place.
        self.same_output(run([i, "-d", demo, "--volume", "c=" + demo, "volumes"], {"VEXATOUR_VOLUMES": "C=" + missing}),
                         run([i, "volumes"], {"VEXATOUR_DRIVES": demo, "VEXATOUR_VOLUMES": "C=" + demo}))
        # A drive named by the option that cannot be opened is named in the message.
        r = run([i, "-d", missing, "drives"], {"VEXATOUR_DRIVES": demo})
        self.assertIn(missing.encode(), r.stderr)
        self.assertEqual(r.stdout, b"")
        # An empty one is a drive that is not there, whatever the setting names.
        r = run([i, "-d", "", "drives"], {"VEXATOUR_DRIVES": demo})
        self.assertEqual(r.stderr, b"vexatour-inspect: no drive to read: --drive names no file for drive 0\n")
        self.assertEqual(r.stdout, b"")

    def test_the_tour_reads_the_drive_its_option_names(self):
        if not ARGS.tour:
            self.skipTest("no tour program")
        # Past the welcome page the disk is read: the drive the option names, not the setting's.
        with tempfile.TemporaryDirectory() as tmp:
            r = run([ARGS.tour, "--drive", "/nonexistent/option.img"],
                    {"VEXATOUR_DRIVES": "/nonexistent/setting.img", "QT_QPA_PLATFORM": "offscreen",
                     "VEXATOUR_SCREENSHOT": os.path.join(tmp, "shot.png"),
                     "VEXATOUR_SCREENSHOT_PAGE": "1", "XDG_RUNTIME_DIR": tmp})
        err = r.stderr.decode()
        self.assertIn("vexatour: cannot open /nonexistent/option.img for reading", err)
        self.assertNotIn("setting.img", err)


    def test_the_tour_takes_its_version_from_the_option(self):
        # The layout follows the version: the window at tour page 1, offscreen, is the same
        # with --nt-major 5 as with VEXATOUR_NT_MAJOR=5, and --nt-major 4 wins over the latter.
        if not ARGS.tour:
            self.skipTest("no tour program")

        def shot(tmp, name, args, env):
            path = os.path.join(tmp, name + ".png")
            e = {"QT_QPA_PLATFORM": "offscreen", "VEXATOUR_SCREENSHOT": path,
                 "VEXATOUR_SCREENSHOT_PAGE": "1", "XDG_RUNTIME_DIR": tmp}
            e.update(env)
            r = run([ARGS.tour, "-d", fix("demo.img")] + args, e)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(path, "rb") as f:
                return f.read()

        with tempfile.TemporaryDirectory() as tmp:
            os.chmod(tmp, 0o700)
            # The clock's boxes show the minute: a pair taken across a minute's turn is taken
            # again.
            for _ in range(3):
                option = shot(tmp, "option", ["--nt-major", "5"], {})
                setting = shot(tmp, "setting", [], {"VEXATOUR_NT_MAJOR": "5"})
                four = shot(tmp, "four", ["--nt-major", "4"], {"VEXATOUR_NT_MAJOR": "5"})
                plain = shot(tmp, "plain", [], {})
                if option == setting and four == plain:
                    break
            self.assertEqual(option, setting)
            self.assertEqual(four, plain)
            self.assertNotEqual(option, plain)


# ---- progress --------------------------------------------------------------------------------

LINE = re.compile(rb"\r([a-z-]+ [C-Z]:(?: verify| copy)?)  +([0-9]+)%  ([^\r\n\x1b]*)\x1b\[K")


def on_pty(args, env):
    """Runs with standard error on a pseudo-terminal; returns (stdout, what the terminal got)."""
    master, slave = pty.openpty()
    e = dict(os.environ, TZ="UTC")
    e.pop("VEXATOUR_BACKUP_DRIVES", None)
    e.update(env)
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=slave, env=e)
    os.close(slave)
    got = b""
    while True:
        r, _, _ = select.select([master], [], [], 60)
        if not r:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    out = p.stdout.read()
    p.stdout.close()
    p.wait(60)
    os.close(master)
    return out, got.replace(b"\r\n", b"\n")


class Progress(unittest.TestCase):
    # The command, and each line it shows with what that line counts (bytes or a unit).
    CASES = [(["integrity", "C:"], {"integrity C:": "B"}),
             (["integrity", "D:"], {"integrity D:": "B"}),
             (["backup", "D:"], {"backup D: verify": "tracks", "backup D: copy": "clusters"}),
             (["backup", "C:"], {"backup C: verify": "clusters", "backup C: copy": "clusters"}),
             (["files-backup"], {"files-backup C:": "entries"})]

    def test_a_terminal_shows_it_and_a_pipe_does_not(self):
        env = {"VEXATOUR_DRIVES": fix("demo.img")}
        for args, whats in self.CASES:
            piped = run([ARGS.inspect] + args, env)
            self.assertEqual(piped.returncode, 0)
            self.assertEqual(piped.stderr, b"", args)
            out, term = on_pty([ARGS.inspect] + args, env)
            # The same result on standard output.
            self.assertEqual(out, piped.stdout, args)
            shown = LINE.findall(term)
            self.assertTrue(shown, (args, term))
            self.assertEqual(sorted(set(w.decode() for w, _, _ in shown)), sorted(whats), term)
            # Each part's last line is whole, says what it counted and how long it took, and
            # ends the line.
            for what, unit in whats.items():
                last = [s for s in shown if s[0].decode() == what][-1]
                self.assertEqual(last[1], b"100", (what, term))
                # (A part too quick to time has no rate.)
                self.assertRegex(last[2].decode(), r" of .*  in [0-9]{2}:[0-9]{2}:[0-9]{2}$")
                if unit == "B":
                    self.assertRegex(last[2].decode(), r"^[0-9.]+ [KMG]?i?B of ")
                else:
                    self.assertRegex(last[2].decode(), r"^[0-9,]+ of [0-9,]+ %s  " % unit)
            self.assertTrue(term.endswith(b"\n"), term)
            # Nothing but progress lines on the terminal, each part's ended by a line end.
            self.assertEqual(LINE.sub(b"", term).strip(b"\n"), b"", term)
            self.assertEqual(term.count(b"\n"), len(whats), term)


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--inspect", required=True)
    ap.add_argument("--tour")
    ap.add_argument("--fixtures", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
