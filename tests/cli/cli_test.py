#!/usr/bin/env python3
"""The two programs as command-line tools: their options (good and bad), the inspector's --json
documents read by Python's JSON parser and compared field by field with the text output on the
fixture images, and the progress line on a pseudo-terminal but not on a pipe.

    cli_test.py --inspect PATH [--tour PATH] --fixtures DIR [--out DIR]
"""
import argparse
import datetime
import grp
import json
import os
import pty
import re
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def run(cmd, env=None, drop=(), **kw):
    """`cmd` with the environment less the drive settings and `drop`, plus `env`."""
    e = dict(os.environ, TZ="UTC")
    for k in ("VEXATOUR_DRIVES", "VEXATOUR_BACKUP_DRIVES", "VEXATOUR_VOLUMES", "VEXATOUR_NT_MAJOR",
              "VEXATOUR_PLATFORM_ID") + tuple(drop):
        e.pop(k, None)
    e.update(env or {})
    return subprocess.run(cmd, env=e, capture_output=True, timeout=120, **kw)


def fix(name):
    return os.path.join(ARGS.fixtures, name)


BAD_INPUTS = None  # the folder tests/fixtures/make-bad-inputs.sh filled


def bad(name):
    return os.path.join(BAD_INPUTS, name)


def fat_disk(tmp, folders=(), files=()):
    """A 40 MiB disk with one FAT16 partition at sector 63 holding these folders and files
    (mtools, in a UTF-8 locale, so that long names in any script are written as such)."""
    img = os.path.join(tmp, "disk.img")
    env = dict(os.environ, LC_ALL="C.UTF-8", MTOOLS_SKIP_CHECK="1",
               PATH=os.environ["PATH"] + ":/usr/sbin:/sbin")
    subprocess.run(["truncate", "-s", "40M", img], check=True)
    subprocess.run(["sfdisk", "-q", img], input=b"start=63, type=6\n", check=True, env=env)
    subprocess.run(["mkfs.fat", "-F", "16", "--offset", "63", "-n", "DISK", img],
                   check=True, env=env, capture_output=True)
    for f in folders:
        subprocess.run(["mmd", "-i", img + "@@63S", "::/" + f], check=True, env=env)
    for f in files:
        subprocess.run(["mcopy", "-i", img + "@@63S", f, "::/"], check=True, env=env)
    return img


# ---- the text output, read back -----------------------------------------------------------

def unquote(body):
    """A quoted text (\\" \\\\ and \\xHH escaped, HH the code of a character below U+0100) as
    the UTF-8 it spells; a byte that is not UTF-8 becomes U+FFFD, as in the JSON document."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == 0x5C:  # backslash
            if body[i + 1] == ord("x"):
                out += chr(int(body[i + 2:i + 4], 16)).encode()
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


# The JSON document's names of the text's fields that leave their unit out.
UNITS = {"Size": "SizeBytes", "UsedAtLastBackup": "UsedClustersAtLastBackup",
         "TableStart": "TableStartSector"}


def unpadded(name):
    """A name of the text without the blanks that pad it (a FAT short name to 12 characters, a
    FAT long name to 256); a long name of blanks alone is kept as one."""
    return name.rstrip(" ") or name[:1]


def fat_date(word):
    """A FAT date word as ISO 8601, or None where it names no day."""
    try:
        return datetime.date(1980 + (word >> 9), (word >> 5) & 15, word & 31).isoformat()
    except ValueError:
        return None


def as_json(fields, ntfs=False):
    """The text's fields as the JSON document gives them: the units in the keys, the names
    unpadded, a directory entry's start and parent as FAT clusters or NTFS records, and its
    FAT access date word as a date (the times are checked against the texts elsewhere)."""
    out = {}
    for k, v in fields.items():
        if isinstance(v, dict):
            out[k] = as_json(v, ntfs)
        elif k in ("Name", "SystemLongName", "BackupLongName"):
            out[k] = unpadded(v)
        elif k == "Start":
            out["Record" if ntfs else "FirstCluster"] = v
        elif k == "ParentStart":
            out["ParentRecord" if ntfs else "ParentCluster"] = v
        elif k == "AccessDate":
            out["Accessed"] = None if ntfs else fat_date(v)
        else:
            out[UNITS.get(k, k)] = v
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
    # Another disk as the backup side: pairs that differ, and pairs of one side only.
    ("aligned-vs-gpt", {"VEXATOUR_DRIVES": "aligned.img", "VEXATOUR_BACKUP_DRIVES": "gpt.img"}),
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
            same(self, as_json(f), vol, "volumes")
        return [v["Volume"] for v in doc["Volumes"] if v["FsType"] in (6, 7, 11, 12)]

    def test_tables(self):
        for name, v in VARIANTS:
            env = variant_env(v)
            lines, doc = self.both(env, ["drives"])
            self.assertEqual(len(lines), len(doc["Drives"]), name)
            for n, (line, d) in enumerate(zip(lines, doc["Drives"])):
                self.assertEqual(d["PhysicalDrive"], n)
                self.assertEqual(d["Path"], env["VEXATOUR_DRIVES"].split(":")[n])
                same(self, as_json(fields(line)), d, name + " drives")
            lines, doc = self.both(env, ["partitions"])
            self.assertGreater(len(lines), 0)
            self.assertEqual(len(lines), len(doc["Partitions"]), name)
            for line, p in zip(lines, doc["Partitions"]):
                f = fields(line)
                head = "raw" if "raw" in p else "unlettered"
                self.assertEqual(f["_head"], [head, str(p[head])])
                same(self, as_json(f), p, name + " partitions")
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
            same(self, as_json(f), c, where + " change")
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
            self.assertEqual([(c["Name"], c["Kind"], c["SizeBytes"]) for c in doc["Changes"]],
                             [("C:\\", "deletion", 0)])

    def folders(self, doc):
        return [p["Name"] for p in doc["Pairs"]
                if p.get("System") and p["System"]["Attributes"] & 0x10
                and p["Name"] not in (".", "..")]

    def walk(self, env, most=12):
        """(path, text lines, document) of the first folders of each volume the program reads,
        the roots first."""
        for letter in self.letters(env):
            todo, seen = [letter + "\\"], 0
            while todo and seen < most:
                path = todo.pop(0)
                seen += 1
                lines, doc = self.both(env, ["dir", path])
                yield path, lines, doc
                todo += [path.rstrip("\\") + "\\" + f for f in self.folders(doc)]

    def test_dir(self):
        for name, v in VARIANTS:
            for path, lines, doc in self.walk(variant_env(v)):
                self.assertEqual(fields(lines[0])["PathText"], doc["PathText"])
                self.assertEqual(len(lines) - 1, len(doc["Pairs"]), path)
                for line, pair in zip(lines[1:], doc["Pairs"]):
                    same(self, as_json(fields(line), doc["FsType"] == 7), pair, name + " " + path)
                    # No name carries the text's padding.
                    for key in ("Name", "SystemLongName", "BackupLongName"):
                        self.assertEqual(pair[key], unpadded(pair[key]), (path, pair))

    def check_times(self, entry, ntfs, where):
        """An entry's Modified is its DateText and TimeText whole: the same day, hour and
        minute, the year in full; FAT's without a zone (the volume keeps local time), NTFS's
        with the offset of the zone in force. Accessed is FAT's date word as a date."""
        modified = entry["Modified"]
        if modified is None:
            # No time to show: NTFS shows no texts then, FAT a day or month 0.
            self.assertTrue(entry["DateText"] == "" or not ntfs, (where, entry))
            return None
        t = datetime.datetime.fromisoformat(modified)
        month, day, year = (int(x) for x in entry["DateText"].split("/"))
        self.assertEqual((month, day, year % 100), (t.month, t.day, t.year % 100), (where, entry))
        clock, half = entry["TimeText"].split()
        hour, minute = (int(x) for x in clock.split(":"))
        self.assertEqual((hour, minute, half), ((t.hour + 11) % 12 + 1, t.minute,
                                                "pm" if t.hour >= 12 else "am"), (where, entry))
        self.assertEqual(t.utcoffset() is not None, ntfs, (where, modified))
        if entry["Accessed"] is not None:
            datetime.date.fromisoformat(entry["Accessed"])
        return t

    OFFSETS = {"UTC": [datetime.timedelta(0)],
               "America/New_York": [datetime.timedelta(hours=-5), datetime.timedelta(hours=-4)]}

    def test_times_as_iso_8601(self):
        """Under two time zones: FAT times stay as stored, NTFS times are the same moment, each
        in its zone's local time with that zone's offset."""
        for name, v in VARIANTS:
            env = variant_env(v)
            moments = {}
            for zone in ("UTC", "America/New_York"):
                for path, _, doc in self.walk(dict(env, TZ=zone), most=4):
                    ntfs = doc["FsType"] == 7
                    for pair in doc["Pairs"]:
                        for side in ("System", "Backup"):
                            if side not in pair:
                                continue
                            t = self.check_times(pair[side], ntfs, (name, zone, path))
                            key = (path, pair["Name"], side)
                            if t is None:
                                continue
                            if ntfs:
                                self.assertIn(t.utcoffset(), self.OFFSETS[zone], key)
                            # FAT keeps the same local time in any zone; NTFS the same moment.
                            moments.setdefault(key, t)
                            self.assertEqual(moments[key], t, key)
            self.assertTrue(moments, name)

    def test_names_in_utf8(self):
        """A long name with a letter past ASCII: in UTF-8 in the text and in the JSON
        document."""
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "caf\u00e9 cr\u00e8me.txt")
            with open(src, "w") as f:
                f.write("x" * 100)
            img = fat_disk(tmp, files=[src])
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
            versions = [run([p, flag]) for flag in ("--version", "-V")]
            for r in versions:
                self.assertEqual(r.returncode, 0)
                self.assertEqual(len(r.stdout.decode().splitlines()), 1)
            self.assertEqual(versions[0].stdout, versions[1].stdout)

    def same_output(self, a, b):
        self.assertEqual(a.returncode, 0, a.stderr)
        self.assertEqual((a.stdout, a.stderr, a.returncode), (b.stdout, b.stderr, b.returncode))

    def test_each_option_stands_for_its_setting_and_wins_over_it(self):
        i = ARGS.inspect
        # (Any disk image with a partition table serves as a backup side.)
        demo, aligned, gpt, bk = fix("demo.img"), fix("aligned.img"), fix("gpt.img"), fix("aligned.img")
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
        volume = bad("volume.img")
        self.same_output(run([i, "-d", demo, "--volume", "c=" + volume, "volumes"], {"VEXATOUR_VOLUMES": "C=" + missing}),
                         run([i, "volumes"], {"VEXATOUR_DRIVES": demo, "VEXATOUR_VOLUMES": "C=" + volume}))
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
        self.assertIn("vexatour: /nonexistent/option.img (drive 0): No such file or directory\n", err)
        self.assertNotIn("setting.img", err)


    def test_the_tour_says_what_it_cannot_read(self):
        """At start-up, each path of the map that cannot be read, on standard error; as an
        unprivileged user, the machine's own disks."""
        if not ARGS.tour:
            self.skipTest("no tour program")
        missing = "/nonexistent/vexa/b.img"

        def tour(tmp, args, as_user=False):
            # A home and a runtime folder of the user's own.
            home = os.path.join(tmp, "nobody" if as_user else "self")
            os.mkdir(home, 0o700)
            if as_user:
                os.chown(home, 65534, 65534)
            env = {"QT_QPA_PLATFORM": "offscreen", "VEXATOUR_SCREENSHOT": os.path.join(home, "shot.png"),
                   "XDG_RUNTIME_DIR": home, "HOME": home, "XDG_CONFIG_HOME": home}
            cmd = [ARGS.tour] + args
            return run(as_nobody(cmd) if as_user else cmd, env)

        with tempfile.TemporaryDirectory() as tmp:
            os.chmod(tmp, 0o755)
            r = tour(tmp, ["-d", fix("demo.img"), "-b", missing, "--volume", "C=" + bad("text.txt")])
            self.assertEqual(r.returncode, 0, r.stderr)
            # (The program's own lines: a sanitizer build adds its summary.)
            said = [l for l in r.stderr.decode().splitlines() if l.startswith("vexatour")]
            self.assertEqual(said,
                             ["vexatour: %s (backup of drive 0): No such file or directory" % missing,
                              "vexatour: %s (volume C:): holds no FAT16, FAT32 or NTFS volume" % bad("text.txt")])
            if not as_nobody(["true"]):
                self.skipTest("not root: no other user to run as")
            r = tour(tmp, [], as_user=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            lines = [l for l in r.stderr.decode().splitlines() if l.startswith("vexatour: ")]
            self.assertTrue(lines, r.stderr)
            for line in lines:
                self.assertRegex(line, r"^vexatour: (/dev/\S+ \(drive \d+\): Permission denied: "
                                       r"run as root( or as a member of the \S+ group)?|no drive to read: .*)$")

    def test_the_tour_without_a_display_says_so_in_one_line(self):
        if not ARGS.tour:
            self.skipTest("no tour program")
        # An X display number nobody serves.
        free = next(n for n in range(900, 1000) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        session = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")
        cases = [
            ("no display at all", {}),
            ("an X display that is not there", {"DISPLAY": ":%d" % free}),
            ("a Wayland session whose X display is not there",
             {"DISPLAY": ":%d" % free, "XDG_SESSION_TYPE": "wayland"}),
            ("the X platform chosen without a display", {"QT_QPA_PLATFORM": "xcb"}),
        ]
        for name, env in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                r = run([ARGS.tour, "-d", fix("demo.img")], dict(env, XDG_RUNTIME_DIR=tmp),
                        drop=session)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr.decode(),
                                 "vexatour: cannot connect to a display: set DISPLAY or run under Xvfb\n")
                self.assertEqual(r.stdout, b"")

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


# ---- paths -----------------------------------------------------------------------------------

class Paths(unittest.TestCase):
    """A path's steps name folders as a user types them: by the short (8.3) or the long name,
    in any case, as Windows resolves a path; a step that could be two folders is said."""

    def same_listing(self, disk, want, typed):
        expected = run([ARGS.inspect, "-d", disk, "dir", want])
        self.assertEqual(expected.returncode, 0, expected.stderr)
        for path in typed:
            for json_flag in ([], ["--json"]):
                got = run([ARGS.inspect, "-d", disk] + json_flag + ["dir", path])
                self.assertEqual((got.returncode, got.stderr), (0, b""), path)
                if not json_flag:
                    self.assertEqual(got.stdout, expected.stdout, path)

    def test_a_folder_by_its_long_name_in_any_case(self):
        demo = fix("demo.img")
        self.same_listing(demo, "C:\\PROGRA~1", ["C:\\Program Files", "c:\\program files",
                                                  "C:\\PROGRAM FILES\\", "c:/progra~1"])
        self.same_listing(demo, "C:\\PROGRA~1\\VEXA", ["c:\\Program Files\\vexa", "C:/program FILES/Vexa"])
        # NTFS: the long name of a record with a DOS name.
        self.same_listing(demo, "D:\\DOCUME~1", ["D:\\Documents", "d:\\DOCUMENTS", "D:\\documents\\"])
        with tempfile.TemporaryDirectory() as tmp:
            img = fat_disk(tmp, ["Caf\u00e9", "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"])
            doc = json.loads(run([ARGS.inspect, "-d", img, "--json", "dir", "C:\\"]).stdout)
            short = {p["SystemLongName"]: p["Name"] for p in doc["Pairs"]}
            self.same_listing(img, "C:\\" + short["Caf\u00e9"], ["C:\\Caf\u00e9", "C:\\CAF\u00c9", "c:\\caf\u00e9"])
            self.same_listing(img, "C:\\" + short["\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"],
                              ["C:\\\u0414\u041e\u041a\u0423\u041c\u0415\u041d\u0422\u042b",
                               "C:\\\u0434\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"])

    def test_a_step_that_could_be_two_folders(self):
        with tempfile.TemporaryDirectory() as tmp:
            img = fat_disk(tmp, ["AAA", "BBB"])
            # A short name in lower case, as no FAT driver writes it but a disk may hold it.
            with open(img, "r+b") as f:
                data = f.read()
                at = data.index(b"BBB        \x10")
                f.seek(at)
                f.write(b"aaa")
            r = run([ARGS.inspect, "-d", img, "dir", "C:\\Aaa"])
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, b"")
            self.assertEqual(r.stderr, b'vexatour-inspect: "Aaa" in C:\\ names both "AAA" and "aaa"\n')
            # As typed, each is the one of that name.
            for name in ("AAA", "aaa"):
                r = run([ARGS.inspect, "-d", img, "dir", "C:\\" + name])
                self.assertEqual((r.returncode, r.stderr), (0, b""), name)
                self.assertTrue(r.stdout.startswith(('PathText="C:\\\\%s\\\\"\n' % name).encode()), r.stdout)


# ---- input that is not a disk ------------------------------------------------------------------

# Every command, and each of the operations with its letter.
COMMANDS = [["drives"], ["partitions"], ["volumes"], ["dir", "C:\\"], ["backup"], ["backup", "D:"],
            ["integrity", "C:"], ["files-backup"]]


def as_nobody(cmd):
    """The command as an unprivileged user (nobody), run from root; None where that cannot be."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        return None
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd


class BadInputs(unittest.TestCase):
    """Each bad input given to each command: exit status 1, nothing on standard output (in
    text or JSON), and one line on standard error that names the file and what is wrong."""

    def cases(self):
        demo, missing = fix("demo.img"), "/nonexistent/disk.img"
        # (how it is given, the path the message names, what it says)
        return [
            (["-d", missing], missing, "(drive 0): No such file or directory"),
            (["-d", BAD_INPUTS], BAD_INPUTS, "(drive 0): not a file or block device"),
            (["-d", "/dev/null"], "/dev/null", "(drive 0): not a file or block device"),
            (["-d", bad("empty.img")], bad("empty.img"), "(drive 0): is empty"),
            (["-d", bad("short.txt")], bad("short.txt"), "(drive 0): is 11 bytes long, less than one sector"),
            (["-d", bad("text.txt")], bad("text.txt"),
             "(drive 0): holds neither a partition table nor a volume this program reads"),
            (["-d", bad("mbr-cut.img")], bad("mbr-cut.img"),
             "(drive 0): is shorter than its partition table says: sector 16383 lies past its end "
             "(it holds 8192 sectors)"),
            (["-d", bad("mbr-boot-cut.img")], bad("mbr-boot-cut.img"),
             "(drive 0): is shorter than the boot sector of its partition 1 says: sector 16383 lies "
             "past its end (it holds 6144 sectors)"),
            (["-d", bad("gpt-cut.img")], bad("gpt-cut.img"),
             "(drive 0): is shorter than its partition table says"),
            (["-d", bad("gpt-rest-cut.img")], bad("gpt-rest-cut.img"),
             "(drive 0): is shorter than its GUID partition table says: sector 16383 lies past its end"),
            # A volume without a table is a disk formatted whole, read as one partition; cut
            # short, it is said as such.
            (["-d", bad("volume-cut.img")], bad("volume-cut.img"),
             "(drive 0): is shorter than its boot sector says: sector 16383 lies past its end "
             "(it holds 4096 sectors)"),
            (["-d", demo, "-d", missing], missing, "(drive 1): No such file or directory"),
            (["-d", demo, "-b", missing], missing, "(backup of drive 0): No such file or directory"),
            (["-d", demo, "-b", bad("empty.img")], bad("empty.img"), "(backup of drive 0): is empty"),
            (["-d", demo, "-b", bad("mbr-cut.img")], bad("mbr-cut.img"),
             "(backup of drive 0): is shorter than its partition table says"),
            # A disk without a table is no backup of one.
            (["-d", demo, "-b", fix("backup.img")], fix("backup.img"),
             "(backup of drive 0): holds no partition table"),
            (["-d", demo, "--volume", "C=" + missing], missing, "(volume C:): No such file or directory"),
            (["-d", demo, "--volume", "C=" + bad("volume-cut.img")], bad("volume-cut.img"),
             "(volume C:): is shorter than its boot sector says: sector 16383 lies past its end "
             "(it holds 4096 sectors)"),
            (["-d", demo, "--volume", "D=" + bad("blank.img")], bad("blank.img"),
             "(volume D:): holds no FAT16, FAT32 or NTFS volume"),
        ]

    def check(self, r, path, says, where):
        self.assertEqual(r.returncode, 1, (where, r.stderr))
        self.assertEqual(r.stdout, b"", where)
        err = r.stderr.decode()
        self.assertEqual(len(err.splitlines()), 1, (where, err))
        self.assertTrue(err.startswith("vexatour-inspect: " + path + " "), (where, err))
        self.assertIn(says, err, where)

    def test_every_command_on_each_bad_input(self):
        for given, path, says in self.cases():
            for cmd in COMMANDS:
                for json_flag in ([], ["--json"]):
                    self.check(run([ARGS.inspect] + json_flag + given + cmd), path, says,
                               (given, cmd, json_flag))
        # The settings are looked at as the options are.
        self.check(run([ARGS.inspect, "volumes"], {"VEXATOUR_DRIVES": bad("text.txt")}),
                   bad("text.txt"), "holds neither", "VEXATOUR_DRIVES")
        self.check(run([ARGS.inspect, "files-backup"],
                       {"VEXATOUR_DRIVES": fix("demo.img"), "VEXATOUR_BACKUP_DRIVES": "/nonexistent/y.img"}),
                   "/nonexistent/y.img", "(backup of drive 0): No such file", "VEXATOUR_BACKUP_DRIVES")

    def test_a_disk_never_partitioned_is_a_drive_with_nothing_else_to_read(self):
        blank = bad("blank.img")
        r = run([ARGS.inspect, "-d", blank, "drives"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"PhysicalDrive0 DriveKind=1 "), r.stdout)
        for cmd in COMMANDS[1:]:
            self.check(run([ARGS.inspect, "-d", blank] + cmd), blank,
                       "(drive 0): holds no partition table", cmd)

    def test_a_letter_or_folder_that_is_not_there(self):
        """Exit status 1 from every command that takes one, the letter or folder named."""
        cases = [(["dir", "Q:\\"], "no drive Q: (3 partitions found)"),
                 (["backup", "Q:"], "no drive Q: (3 partitions found)"),
                 (["integrity", "q"], "no drive Q: (3 partitions found)"),
                 (["dir", "C:\\DOCS\\NOSUCH"], 'no folder "NOSUCH" in C:\\DOCS\\'),
                 (["dir", "C:\\AUTOEXEC.BAT"], '"AUTOEXEC.BAT" in C:\\ is not a folder')]
        for words, says in cases:
            for json_flag in ([], ["--json"]):
                r = run([ARGS.inspect, "-d", fix("demo.img")] + json_flag + words)
                self.assertEqual(r.returncode, 1, (words, r.stderr))
                self.assertEqual(r.stdout, b"", words)
                self.assertEqual(r.stderr.decode(), "vexatour-inspect: " + says + "\n")
        # With no partition at all, files-backup has no C: to work on.
        self.check(run([ARGS.inspect, "-d", bad("blank.img"), "files-backup"]), bad("blank.img"),
                   "holds no partition table", "files-backup")

    def test_a_failed_write_is_an_error(self):
        for cmd in COMMANDS:
            with open("/dev/full", "wb") as full:
                r = subprocess.run([ARGS.inspect, "-d", fix("demo.img")] + cmd, stdout=full,
                                   stderr=subprocess.PIPE, timeout=120, env=dict(os.environ, TZ="UTC"))
            self.assertEqual(r.returncode, 1, cmd)
            self.assertEqual(r.stderr, b"vexatour-inspect: cannot write the output: No space left on device\n",
                             cmd)

    def unreadable(self, tmp):
        """A disk image only root may read."""
        path = os.path.join(tmp, "root-only.img")
        shutil.copy(bad("mbr.img"), path)
        os.chmod(path, 0o600)
        return path

    def test_a_disk_the_user_may_not_read(self):
        """As root the disk reads; as an unprivileged user it is said, and nothing is read: an
        image file, a block device (which says how to get the right), and the machine's own
        disks when no drive is named."""
        if os.geteuid() != 0:
            # Run as that user already: a file of no one's right shows the same.
            with tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "none.img")
                shutil.copy(bad("mbr.img"), path)
                os.chmod(path, 0)
                self.check(run([ARGS.inspect, "-d", path, "volumes"]), path,
                           "(drive 0): Permission denied", "a file without read permission")
            self.skipTest("not root: no other user to run as, no loop device")
        if not as_nobody(["true"]) or run(as_nobody(["true"])).returncode != 0:
            self.skipTest("setpriv cannot run as the user nobody here")
        with tempfile.TemporaryDirectory() as tmp:
            os.chmod(tmp, 0o755)
            image = self.unreadable(tmp)
            loop = subprocess.run(["losetup", "--find", "--show", "--read-only", image],
                                  capture_output=True, text=True)
            device = loop.stdout.strip() if loop.returncode == 0 else None
            try:
                given = [(image, "(drive 0): Permission denied")]
                if device:
                    # Who may read it: root, and the group the device's mode lets read (disk
                    # on a desktop's system; none in some containers).
                    st = os.stat(device)
                    who = "root"
                    if st.st_mode & stat.S_IRGRP:
                        who += " or as a member of the %s group" % grp.getgrgid(st.st_gid).gr_name
                    given.append((device, "(drive 0): Permission denied: run as " + who + "\n"))
                for path, says in given:
                    # (The image has one partition.)
                    for cmd in [c for c in COMMANDS if c != ["backup", "D:"]]:
                        r = run([ARGS.inspect, "-d", path] + cmd)
                        self.assertEqual(r.returncode, 0, (path, cmd, r.stderr))
                        self.check(run(as_nobody([ARGS.inspect, "-d", path] + cmd)), path, says,
                                   (path, cmd))
                if not device:
                    print("(no loop device here: the block device's case is not run: %s)"
                          % loop.stderr.strip(), file=sys.stderr)
            finally:
                if device:
                    subprocess.run(["losetup", "-d", device], check=True)
        # No drive named: the machine's own disks, none of which nobody may read.
        r = run(as_nobody([ARGS.inspect, "drives"]))
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stdout, b"")
        for line in r.stderr.decode().splitlines():
            self.assertRegex(line, r"^vexatour-inspect: (/dev/\S+ \(drive \d+\): Permission denied: "
                                   r"run as root( or as a member of the \S+ group)?|no drive to read: .*)$")


# ---- the manual page -------------------------------------------------------------------------

MANUAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                      "vexatour-inspect.1")


def manual():
    with open(MANUAL, encoding="utf-8") as f:
        return f.read()


def roff_text(text):
    """The characters of roff source (the escapes the page uses: \\e and \\-)."""
    return text.replace("\\e", "\\").replace("\\-", "-")


def shape(value):
    """The keys of a document, of its objects and of the first member of its lists."""
    if isinstance(value, dict):
        return [(k, shape(v)) for k, v in value.items()]
    if isinstance(value, list):
        return [shape(value[0])] if value else []
    return None


class Manual(unittest.TestCase):
    def test_each_example_has_the_keys_of_the_document(self):
        examples = re.findall(r'^\.\\" json: ([^\n]*)\n(.*?)\n\.fi$', manual(), re.M | re.S)
        # One a command.
        self.assertEqual(set(e[0].split()[0] for e in examples), set(c[0] for c in COMMANDS))
        demo = {"VEXATOUR_DRIVES": fix("demo.img")}
        changed = {"VEXATOUR_DRIVES": fix("today.img"), "VEXATOUR_BACKUP_DRIVES": fix("demo.img")}
        for words, text in examples:
            example = json.loads(roff_text(text))
            words = roff_text(words).split()
            r = run([ARGS.inspect, "--json"] + words, changed if words == ["files-backup"] else demo)
            self.assertEqual(r.returncode, 0, r.stderr)
            real = json.loads(r.stdout)
            self.assertEqual(shape(example), shape(real), words)

    def test_the_exit_statuses_are_those_of_the_help(self):
        help_text = run([ARGS.inspect, "--help"]).stdout.decode()
        said = {}
        for line in help_text.split("exit status:\n")[1].splitlines():
            m = re.match(r"  (\d)  (.*)", line)
            if m:
                said[m.group(1)] = m.group(2)
            else:
                said[max(said)] += " " + line.strip()
        page = manual().split(".SH EXIT STATUS\n")[1].split("\n.SH ")[0]
        written = {n: " ".join(t.split()) for n, t in re.findall(r"\.TP\n\.B (\d)\n(.*?)(?=\n\.TP|$)",
                                                                   page, re.S)}
        self.assertEqual(sorted(said), ["0", "1", "2"])
        self.assertEqual(said, written)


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
    global BAD_INPUTS
    with tempfile.TemporaryDirectory() as tmp:
        # Readable by the unprivileged user some cases run as.
        os.chmod(tmp, 0o755)
        BAD_INPUTS = tmp
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                              "make-bad-inputs.sh")
        subprocess.run(["bash", script, tmp], check=True)
        result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
