#!/usr/bin/env python3
"""The whole tour walked by keys under a real screen reader (Orca, speaking through
speech-dispatcher and espeak-ng into a null sound device, on buses of the test's own), with
what Orca speaks as the evidence: a blind user must hear each page, the backup's progress and
the state of the directory rows, and finish the tour by the same keys as everyone else.

It checks, from Orca's debug log:
- each page's first sentence is spoken within 2 s of the page's coming, whether the page opens
  a new window or comes in the window that stays; F1 speaks the keys, which the window's
  announcement no longer reads out;
- the backup's percentages are spoken (at least twice, one of them on the way between 0 and
  100), and the whole backup sends Orca a few hundred events at most;
- texts are read to their last character (the page text, the main window's date box);
- the page text is read line by line with the arrow keys, Ctrl+End reads its last line, and
  page 11's address lines are lines of their own;
- Down on the welcome page's Next does not lead to Exit Tour;
- F6 on page 5 leaves the Automatic menu's Select as the last thing said;
- on page 7 a folder row says "folder", a marked row "differs from the backup", and Enter on a
  folder tells its path and its number of rows.
Every check is made and the failed ones are listed together at the end.

The tour runs on a well-used large disk made at the start (tests/fixtures/make-full-fat32.sh:
the demo disk's C: on a nearly full FAT32 volume whose FAT is read in eight pieces), and the
system disk answers slowly while the backup runs (strace, attached to the program's disk
thread from the Backup key to page 2, holds every read of it for 2 s): the backup lasts over
half a minute, its bar moving piece by piece for 16 s of it, so that Orca has a moving bar to
tell every 10 s, as a user of such a disk hears it. The backup side is the same image under a
second name, so that the integrity check, which reads that side, is not slowed.

  orca_tour.py --program vexatour --probe layout_probe --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped, with the reason), 1 on failure.
"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from orca_reader import Orca, reader_missing, reexec_in_own_bus  # noqa: E402
from x11session import (Failure, Session, away_from_a_minute_turn, clear_shots,  # noqa: E402
                        demo_disk_missing, driver_arguments, empty_folder, failed, layout_places,
                        log, tools_missing)
from xvfb_tour_keys import KeyWalk  # noqa: E402
from xvfb_tour_walk import (AUTO_CAPTION, AUTO_DEMO_CAPTION, INTEGRITY_CAPTION,  # noqa: E402
                            MAIN_CAPTION, MESSAGE_CAPTION, PAGE_CAPTIONS)

# What each page opens with: the sentence a reader must hear when the page comes.
FIRST_SENTENCES = {
    0: "Welcome to a tour of The VexaCopy Backup and Restore Strategy",
    1: "When you initially install your backup disk it must be 'Verified' to determine the "
       "location of any bad sectors.",
    2: "Your system disk is now backed up.",
    3: "If your system disk crashed you would simply replace the failed disk with the backup "
       "disk, place the Recovery Diskette in drive A and reboot the computer.",
    4: "The more frequently you backup the less information will be lost in the event of a "
       "system disk crash.",
    5: "There were no files transferred, however you saw how long it took to compare the two "
       "disks.",
    6: "If you have set a backup schedule, whenever you load VexaCopy you will be notified if a "
       "backup is pending.",
    7: "The left directory pane displays the directory of the selected System partition.",
    8: "Restoring data with VexaCopy is also very easy.",
    9: "To ensure the integrity of your backup data, VexaCopy performs a periodic Integrity "
       "Check of the backup disk's surface, according to your specified frequency.",
    10: "VexaCopy is designed to be fast and easy to use so you will do backups frequently.",
    11: "To configure your system to use VexaCopy you require the following:",
}
PAGE_SECONDS = 2.0
KEY_HELP = "F6 switches between the tour window and the main window"
# The backup: at most this many events for the whole of it.
BACKUP_EVENTS_AT_MOST = 400
# How long each read of the system disk takes while the backup runs (microseconds). The FAT's
# eight pieces are read twice, counted and then stepped: the bar moves for the second 16 s.
READ_DELAY_US = 2000000
FIXTURES = os.path.join(os.path.dirname(HERE), "fixtures")


def full_disk(demo, out):
    """The tour's disk: the demo disk's C: on a nearly full FAT32 volume, made anew, and the
    same image under a second name for the backup side."""
    disk = os.path.join(out, "full-fat32.img")
    backup_side = os.path.join(out, "full-fat32-backup.img")
    for path in (disk, backup_side):
        if os.path.exists(path):
            os.remove(path)
    made = subprocess.run(["bash", os.path.join(FIXTURES, "make-full-fat32.sh"), demo, disk],
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise Failure("make-full-fat32.sh failed: " + made.stderr.strip())
    os.link(disk, backup_side)
    return disk, backup_side


class SlowReads:
    """Every read of `path` by a running program's disk thread held for `delay_us`, from start()
    to stop(): strace attaches to that thread alone (the one thread named as the program
    besides its main thread; the toolkit names its own), so that the window thread and the
    toolkit's threads run at their pace, and lets it go again when it ends."""

    def __init__(self, out, path, delay_us):
        self.out = out
        self.path = os.path.realpath(path)
        self.delay_us = delay_us
        self.strace = None

    @staticmethod
    def disk_threads(pid):
        def name(tid):
            with open("/proc/%d/task/%d/comm" % (pid, tid)) as f:
                return f.read().strip()
        tids = [int(t) for t in os.listdir("/proc/%d/task" % pid)]
        return [t for t in tids if t != pid and name(t) == name(pid)]

    def start(self, pid, seconds=10):
        threads = self.disk_threads(pid)
        if not threads:
            raise Failure("the program has no disk thread to slow")
        said = os.path.join(self.out, "slow-reads.log")
        self.strace = subprocess.Popen(
            ["strace", "-p", ",".join(map(str, threads)), "-P", self.path, "-e", "trace=pread64",
             "-e", "inject=pread64:delay_exit=%d" % self.delay_us,
             "-o", os.path.join(self.out, "slow-reads.trace")],
            stdout=subprocess.DEVNULL, stderr=open(said, "w"))
        deadline = time.time() + seconds
        while "attached" not in open(said).read():
            if time.time() > deadline or self.strace.poll() is not None:
                raise Failure("strace did not attach to the program: " + open(said).read().strip())
            time.sleep(0.05)
        log("the system disk's reads slowed to %.1f s (thread %s)"
            % (self.delay_us / 1e6, ", ".join(map(str, threads))))

    def stop(self):
        if self.strace and self.strace.poll() is None:
            self.strace.terminate()
            self.strace.wait(20)
            log("the system disk's reads at their pace again")
        self.strace = None


def squeeze(s):
    return " ".join(s.split())


class ReaderWalk(KeyWalk):
    def __init__(self, s, places, out, reader, app, slow_reads):
        super().__init__(s, places, set(), out)
        self.r = reader
        self.app = app
        self.slow_reads = slow_reads
        self.failures = []

    def check(self, ok, what):
        if ok:
            log("heard:", what)
        else:
            log("NOT HEARD:", what)
            self.failures.append(what)
        return ok

    def said(self, since, seconds=1.5):
        """What Orca said from `since`, after a moment for it to speak."""
        time.sleep(seconds)
        return [text for _t, text in self.r.spoken(since)]

    def press(self, key, seconds=1.2):
        """A key, and what Orca says in answer. "ctrl+End" holds Ctrl until Orca has taken the
        key in (Orca reads the modifiers of the last key it saw, and xdotool lets go at once)."""
        since = time.time()
        if key.startswith("ctrl+"):
            log("key", key)
            self.s.xdotool("keydown", "Control_L")
            time.sleep(0.2)
            self.s.xdotool("key", key[len("ctrl+"):])
            time.sleep(0.6)
            self.s.xdotool("keyup", "Control_L")
        else:
            self.key(key)
        heard = self.said(since, seconds)
        log("  %s ->" % key, " | ".join(h[:120] for h in heard))
        return heard

    def page_came(self, n, since, seconds=120, other_than=(), when_seen=None):
        """Page n's window, and its first sentence spoken within 2 s of the page's coming (the
        window seen, or `since` when the page comes in the window that stays). `when_seen` is
        called as soon as the window is there."""
        w = self.s.wait_window(PAGE_CAPTIONS[n], seconds, other_than=other_than)
        # wait_window lets 0.3 s pass once it sees the window, and looks every 0.1 s.
        came = max(since, time.time() - 0.4)
        if when_seen:
            when_seen()
        want = squeeze(FIRST_SENTENCES[n])
        deadline = came + PAGE_SECONDS
        heard = None
        while time.time() < deadline + 0.5 and heard is None:
            for t, text in self.r.spoken(since):
                if want in squeeze(text) and t <= deadline:
                    heard = t
                    break
            time.sleep(0.1)
        self.check(heard is not None, "page %d's first sentence within %.0f s of the page: %r"
                   % (n, PAGE_SECONDS, want[:60]))
        return w

    def page_in_same_window(self, n, key="Return"):
        since = time.time()
        self.key(key)
        return self.page_came(n, since, 10)

    def read_text_to_end(self, page, second_line, last_line):
        """Tab to the page text; Down reads its second line, Ctrl+End its last, whole."""
        heard = []
        for _ in range(3):
            heard = self.press("Tab")
            if any("Tour page" in h for h in heard):
                break
        self.check(any("read only text" in h for h in heard), "page %d's text reached by Tab" % page)
        down = self.press("Down")
        self.check(any(squeeze(h) == second_line for h in down),
                   "Down in page %d's text reads its second line %r: %s" % (page, second_line, down))
        end = self.press("ctrl+End")
        self.check(any(squeeze(h).endswith(last_line) for h in end),
                   "Ctrl+End reads page %d's last line to its last character: %r in %s"
                   % (page, last_line, end))
        return end

    def run(self):
        s, r = self.s, self.r
        s.xdotool("mousemove", "--sync", "1015", "760")
        started = time.time()
        welcome = self.page_came(0, started, 60)
        self.wait_focus(welcome, "the welcome page")
        # The key help is F1's, and no longer part of the window's announcement.
        self.check(not r.spoken_matching(KEY_HELP, started),
                   "the welcome window's announcement without the key help")
        f1 = self.press("F1", 2.0)
        self.check(any(KEY_HELP in h for h in f1), "F1 speaks the keys")
        # The page text: its first line whole, then line by line.
        heard = []
        for _ in range(3):
            heard = self.press("Tab")
            if any("Tour page" in h for h in heard):
                break
        self.check(any(squeeze(h).endswith("Backup and Restore Strategy") or
                       squeeze(h).endswith("Backup and Restore Strategy.") for h in heard),
                   "the welcome text read to its last character: %s" % heard)
        down = self.press("Down")
        self.check(any("VexaCopy makes a binary image of the system disk" in h for h in down),
                   "Down reads the welcome page's second line: %s" % down)
        end = self.press("ctrl+End")
        self.check(any("F1" in h for h in end), "the welcome page's last line names F1: %s" % end)
        # Back to Next; Down on it does not move to Exit Tour.
        for _ in range(3):
            heard = self.press("Tab")
            if any("Next push button" in h for h in heard):
                break
        down = self.press("Down")
        self.check(not any("Exit Tour" in h for h in down),
                   "Down on the welcome page's Next does not go to Exit Tour: %s" % down)
        heard = down
        for _ in range(3):
            if any("Next push button" in h for h in heard):
                break
            heard = self.press("Tab")
        since = time.time()
        self.key("Return")  # Next
        page1 = self.page_came(1, since, 60)
        self.main = s.wait_window(MAIN_CAPTION)
        self.wait_focus(page1, "the tour window on page 1")

        # The main window's date box, read to its last character.
        self.switch(self.main, "the main window after F6 on page 1")
        year = time.strftime("%Y")
        date = []
        for _ in range(14):
            date = self.press("Tab", 1.0)
            if any("Date" in h for h in date):
                break
        # "Date text." and then the box's text.
        read = date[[i for i, h in enumerate(date) if "Date text" in h][0] + 1:] if any(
            "Date text" in h for h in date) else []
        self.check(any(re.search(r"\b%s\b" % year, h) for h in read),
                   "the date box read to the last digit of its year %s: %s" % (year, date))
        self.switch(page1, "the tour window")
        self.switch(self.main, "the main window, Backup focused")

        # The backup on a slow disk: its percentages spoken, and no flood. The disk is slow
        # until page 2 comes, after the directory is read again.
        self.slow_reads.start(s.program.pid)
        backup_started = time.time()
        self.key("Return")
        s.wait_gone(page1, 30)
        page2 = self.page_came(2, backup_started, 120, when_seen=self.slow_reads.stop)
        backup_ended = time.time()
        percents = []
        for t, text in r.spoken(backup_started):
            m = re.search(r"(\d+) percent", text)
            if m:
                percents.append((t - backup_started, int(m.group(1))))
        heard = ", ".join("%d%% at %.1f s" % (p, t) for t, p in percents)
        self.check(len(percents) >= 2, "the backup's percentages spoken at least twice (%d: %s)"
                   % (len(percents), heard))
        self.check(any(0 < p < 100 for _t, p in percents),
                   "a percentage on the way, between 0 and 100, spoken (%s)" % heard)
        events = r.events(backup_started, backup_ended, self.app)
        kinds = {}
        for _t, kind, role, name in events:
            key = "%s %s '%s'" % (kind, role, name[:20])
            kinds[key] = kinds.get(key, 0) + 1
        busiest = sorted(kinds.items(), key=lambda kv: -kv[1])[:5]
        self.check(len(events) <= BACKUP_EVENTS_AT_MOST, "the backup sent %d events, at most %d "
                   "(busiest: %s)" % (len(events), BACKUP_EVENTS_AT_MOST, busiest))
        self.wait_focus(page2, "the tour window on page 2")

        # Page 3 in the same window.
        page3 = self.page_in_same_window(3)
        self.switch(self.main, "the main window on page 3")
        self.key("Return")  # Restore
        notice = self.close_message("Escape")
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        self.wait_focus(question, "the restore's question")
        since = time.time()
        self.key("Return")  # Yes
        s.wait_gone(question, 20)
        page4 = self.page_came(4, since, 120, other_than=(page3,))

        self.switch(self.main, "the main window on page 4")
        since = time.time()
        self.key("Return")  # Files Backup
        s.wait_gone(page4, 30)
        self.close_message("Return")
        self.page_came(5, since, 120)

        # F6 opens the Automatic menu at Select: that is what is said last.
        menu = self.press("F6", 2.5)
        self.check(bool(menu) and "Select" in menu[-1] and not any(KEY_HELP in h for h in menu),
                   "F6 on page 5 ends on the menu's Select: %s" % menu)
        self.key("Return")
        auto = s.wait_window(AUTO_CAPTION, 30)
        self.wait_focus(auto, "the scheduler")
        since = time.time()
        self.key("Return")  # Set
        s.wait_gone(auto, 20)
        page6 = self.page_came(6, since, 30)
        self.wait_focus(page6, "the tour window on page 6")
        away_from_a_minute_turn()
        self.key("Return")  # the automatic backup demonstration
        waiting = s.wait_window(AUTO_DEMO_CAPTION, 30)
        s.wait_gone(waiting, 90)
        final = s.wait_window(AUTO_DEMO_CAPTION, 120, other_than=(waiting,))
        self.wait_focus(final, "the demonstration's final message")
        since = time.time()
        self.key("Return")
        s.wait_gone(final, 20)
        page7 = self.page_came(7, since, 150)
        self.wait_focus(page7, "the tour window on page 7")

        # The panes: rows say their state; Enter on a folder tells its path and rows.
        self.switch(self.main, "the main window on page 7")
        rows = []
        for _ in range(6):
            rows += self.press("Down")
        self.check(any("folder" in h for h in rows), "a folder row says 'folder': %s" % rows)
        self.check(any("differs from the backup" in h for h in rows),
                   "a marked row says 'differs from the backup': %s" % rows)
        # The first folder: Home, then Down until a row says "folder".
        at_folder = self.press("Home")
        for _ in range(8):
            if any("folder" in h for h in at_folder):
                break
            at_folder = self.press("Down")
        opened = self.press("Return", 2.0)
        self.check(any(re.search(r"C:\\\\?\w+", h) and re.search(r"\d+ rows?", h) for h in opened),
                   "Enter on a folder tells its path and its rows: %s" % opened)
        self.key("BackSpace")
        self.switch(page7, "the tour window from the main window on page 7")

        self.page_in_same_window(8)
        page9 = self.page_in_same_window(9)
        self.read_text_to_end(9, "VexaCopy performs a periodic Integrity Check of", "in the main menu.")
        self.key("F6")
        time.sleep(0.8)
        self.key("Return")
        integ = s.wait_window(INTEGRITY_CAPTION, 30)
        self.wait_focus(integ, "the integrity dialog")
        since = time.time()
        for _ in range(8):
            self.key("Tab", "Return")
            if s.wait_until(lambda: integ not in s.windows_any(), 1.0):
                break
        s.wait_gone(integ, 20)
        page10 = self.page_came(10, since, 30, other_than=(page9,))
        self.wait_focus(page10, "the tour window on page 10")
        self.page_in_same_window(11)
        # Page 11 read line by line: its last line is the e-mail line alone.
        end = self.read_text_to_end(11, "1. VexaCopy for Windows 95", "")
        self.check(any(squeeze(h).startswith("Email") for h in end),
                   "page 11's last line is its e-mail line alone: %s" % end)
        # Exit Tour: Tab from the text.
        for _ in range(3):
            heard = self.press("Tab")
            if any("Exit Tour" in h for h in heard):
                break
        self.key("Return")
        if not s.wait_until(lambda: s.program.poll() is not None, 15):
            raise Failure("the program is still running after Exit Tour")

    def verdict(self, stopped=None):
        """The failed checks, and what stopped the walk, as one failure."""
        lines = list(self.failures) + (["the walk stopped: %s" % stopped] if stopped else [])
        if lines:
            raise Failure("%d checks failed:\n  - %s" % (len(lines), "\n  - ".join(lines)))


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xprop", "strace", "mcopy",
                     "fallocate"):
        return 77
    reason = reader_missing()
    if reason:
        log(reason + ": skipped")
        return 77
    clear_shots(args.out)
    config = empty_folder(os.path.join(args.out, "config"))
    s = Session(args.out)
    reader = None
    slow_reads = None
    try:
        disk, backup_side = full_disk(args.disk, args.out)
        slow_reads = SlowReads(args.out, disk, READ_DELAY_US)
        s.start_display()
        s.start_window_manager()
        reader = Orca(args.out, s.env())
        reader.start()
        env = reader.app_env(s.env())
        env["VEXATOUR_DRIVES"] = disk
        places = layout_places(s, args.probe, ("menubar",), env)
        env["VEXATOUR_BACKUP_DRIVES"] = backup_side
        env["XDG_CONFIG_HOME"] = config
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))
        walk = ReaderWalk(s, places, args.out, reader, os.path.basename(args.program), slow_reads)
        try:
            walk.run()
        except Failure as e:
            walk.verdict(e)
        walk.verdict()
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        if slow_reads:
            slow_reads.stop()
        s.stop()
        if reader:
            reader.stop()


def main():
    args = driver_arguments().parse_args()
    if demo_disk_missing(args):
        return 77
    reexec_in_own_bus()
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
