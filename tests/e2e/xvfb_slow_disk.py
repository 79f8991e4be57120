#!/usr/bin/env python3
"""The program on a disk whose every read takes 1.5 s (a drive spinning up, sectors the kernel
tries again), under Xvfb and openbox with real input: strace slows every pread64 of the demo
disk (both sides read it). Through start-up, the backup with its integrity check, the restore
and the files backup:

- the program answers the window manager's _NET_WM_PING within 0.5 s all the while (pings
  every 100 ms to each of its windows);
- the splash is drawn within 0.5 s of its mapping, before the disk is read;
- the windows are drawn again at once when they are uncovered: the splash (which has no
  minimize button) when a window laid over it goes, the main window after a minimize and a
  restore during the backup and during the files backup, and the windows above it with it;
- keys, clicks and a close request made while the disk is read do nothing then or after:
  start-up and the backup leave the tour at its page, Files Backup clicked during the restore
  starts nothing once the tour is at the page where it would, the files backup's result
  message stays until it is closed, and the main window stays.

  xvfb_slow_disk.py --program vexatour --probe layout_probe --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import os
import subprocess
import sys
import time

from wm_ping import Pinger, cover
from x11session import (Failure, Session, clear_shots, demo_disk_missing, driver_arguments,
                        failed, layout_places, log, px, read_frame_buffer, tools_missing)

TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
SPLASH_CAPTION = "VexaCopy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
MESSAGE_CAPTION = "Important message"
INTEGRITY_CAPTION = "Backup Integrity Check"
MANUAL_DEMO_CAPTION = "Manual Backup Demonstration"
PAGE_CAPTIONS = {
    1: "Initial Verify and Backup",
    2: TOUR_LOAD_CAPTION,
    3: "Restoring Disks and Partitions",
    4: "Maintaining a frequent Backup schedule",
    5: "Automatically backing up partitions",
}
READ_DELAY_US = 1500000
# The longest the program may leave the window manager without an answer, and a window
# uncovered or mapped without being drawn.
MOST_UNANSWERED_S = 0.5
MOST_UNDRAWN_S = 0.5
FRAME, CAPTION = 4, 19
TOUR_INSET = (FRAME, FRAME + CAPTION)
SIDE_NEXT = (3900, 3600)  # the tour's side layout: Next's top and left (twips)


class Walk:
    def __init__(self, s, places, pinger, trace_log):
        self.s = s
        self.places = places
        self.pinger = pinger
        self.trace_log = trace_log
        self.main = None
        self.failures = []

    def check(self, ok, what):
        log(("ok: " if ok else "FAULT: ") + what)
        if not ok:
            self.failures.append(what)

    # ---- what the screen shows --------------------------------------------------------------

    def undrawn_share(self, rect):
        """The share of a window's client area (`rect` on the screen) in pure black: the bare
        screen where a window nobody drew since its mapping or exposure lies (and what our
        covering window leaves). Every fourth pixel is looked at, so that a look is quick."""
        raw = read_frame_buffer(os.path.join(self.s.fbdir, "Xvfb_screen0"), rect)
        looked = range(0, len(raw) - 3, 16)
        if not looked:
            return 1.0
        return sum(1 for i in looked if raw[i:i + 3] == b"\0\0\0") / len(looked)

    def rect(self, window):
        return (*self.s.origin(window), *self.s.size(window))

    def check_drawn(self, windows, what, since):
        """Each of `windows` (caption: window) is drawn (at most a quarter of it black) within
        MOST_UNDRAWN_S of `since`, looked at together. Each look takes the window's place anew:
        the window manager moves a restored window to its place in a few steps."""
        drawn = {}
        while len(drawn) < len(windows) and time.time() <= since + MOST_UNDRAWN_S:
            for caption, w in windows.items():
                if caption not in drawn and self.undrawn_share(self.rect(w)) <= 0.25:
                    drawn[caption] = time.time() - since
            time.sleep(0.02)
        for caption, w in windows.items():
            took = drawn.get(caption)
            self.check(took is not None and took <= MOST_UNDRAWN_S,
                       "%s, the window '%s' is drawn within %.1f s (%s)"
                       % (what, caption, MOST_UNDRAWN_S, "after %.2f s" % took if took is not None
                          else "%.0f%% of it undrawn" % (100 * self.undrawn_share(self.rect(w)))))

    def state(self, window):
        return set(a.replace("_NET_WM_STATE_", "") for a in self.s.atoms(window, "_NET_WM_STATE"))

    # ---- the disk and the window manager ------------------------------------------------------

    def reads_done(self):
        try:
            return os.path.getsize(self.trace_log)
        except OSError:
            return 0

    def wait_disk_idle(self, quiet=2.5, seconds=120):
        """Until no read has ended for `quiet` seconds (each read takes 1.5 s): the work that
        reads is over, and the program takes input again."""
        deadline = time.time() + seconds
        size, since = self.reads_done(), time.time()
        while time.time() < deadline:
            time.sleep(0.2)
            now = self.reads_done()
            if now != size:
                size, since = now, time.time()
            elif time.time() - since >= quiet:
                return
        raise Failure("the program still reads the disk after %d s" % seconds)

    def check_answers(self, phase, since):
        worst, pings = self.pinger.worst(since)
        self.check(pings > 0 and worst < MOST_UNANSWERED_S,
                   "%s: every ping answered within %.1f s (longest %.2f s of %d pings)"
                   % (phase, MOST_UNANSWERED_S, worst, pings))

    def minimize_and_restore(self, during, others=()):
        """The main window minimized and restored while `during` runs: back drawn at once, and
        the windows above it (`others`, by caption) with it."""
        s = self.s
        s.xdotool("windowminimize", str(self.main))
        if not s.wait_until(lambda: "HIDDEN" in self.state(self.main), 5):
            self.check(False, "during %s the main window is minimized" % during)
            return
        time.sleep(0.5)
        subprocess.run(["wmctrl", "-i", "-a", "0x%x" % self.main], env=s.env(), timeout=20)
        s.wait_until(lambda: "HIDDEN" not in self.state(self.main), 5)
        restored = time.time()
        windows = {MAIN_CAPTION: self.main}
        for caption in others:
            windows.update({caption: w for w in s.windows(caption)})
        self.check_drawn(windows, "restored during " + during, restored)
        s.shot("restored-during-" + during.replace(" ", "-"))

    def type_and_click(self, window, clicks=()):
        """Keys, clicks and a close request as a user makes them at a program that seems slow."""
        s = self.s
        s.xdotool("windowactivate", "--sync", str(window))
        s.xdotool("key", "--clearmodifiers", "Return", "Escape", "space", "Return")
        for at, what in clicks:
            s.click(self.main, at, what)
        s.wm_close(window)

    def still_at(self, page, seconds=2.5):
        """The tour stays at `page` for a while: nothing typed during the work acts after it."""
        t = self.s.windows(PAGE_CAPTIONS[page])
        time.sleep(seconds)
        others = [n for n in PAGE_CAPTIONS if n != page and PAGE_CAPTIONS[n] != PAGE_CAPTIONS[page]
                  and self.s.windows(PAGE_CAPTIONS[n])]
        return bool(t) and t[-1] in self.s.windows(PAGE_CAPTIONS[page]) and not others

    # ---- the walk -----------------------------------------------------------------------------

    def start_up(self):
        s = self.s
        welcome = s.wait_window(TOUR_LOAD_CAPTION, 120)
        s.click(welcome, (px(5760 + 487) + TOUR_INSET[0], px(4140 + 157) + TOUR_INSET[1]), "Next")
        since = self.pinger.now()
        deadline = time.time() + 30
        while not s.windows(SPLASH_CAPTION):
            if time.time() > deadline:
                raise Failure("no splash within 30 s")
            time.sleep(0.02)
        mapped = time.time()
        splash = s.windows(SPLASH_CAPTION)[-1]
        self.check_drawn({SPLASH_CAPTION: splash}, "mapped", mapped)
        s.shot("splash")
        # Covered for a while and uncovered again while the disk is read.
        x, y = s.origin(splash)
        w, h = s.size(splash)
        cover(s.display, (x, y, w, h), 1.0)
        self.check_drawn({SPLASH_CAPTION: splash}, "uncovered during start-up", time.time())
        self.type_and_click(splash)
        page1 = s.wait_window(PAGE_CAPTIONS[1], 240)
        self.main = s.wait_window(MAIN_CAPTION, 30)
        self.check_answers("start-up", since)
        s.shot("page1")
        self.wait_disk_idle()
        self.check(self.still_at(1), "after start-up the tour is still at page 1")
        return page1

    def backup(self, page1):
        s = self.s
        s.click(self.main, self.places["backup"], "Backup")
        since = self.pinger.now()
        s.wait_gone(page1, 60)
        time.sleep(0.5)
        self.minimize_and_restore("the backup")
        integrity = s.wait_window(INTEGRITY_CAPTION, 120)
        self.minimize_and_restore("the integrity check", others=(INTEGRITY_CAPTION,))
        self.type_and_click(integrity, clicks=((self.places["files_backup"], "Files Backup"),))
        s.shot("integrity-check")
        page2 = s.wait_window(PAGE_CAPTIONS[2], 240)
        self.wait_disk_idle()
        self.check_answers("the backup and its integrity check", since)
        self.check(self.still_at(2), "after the backup the tour is still at page 2 (nothing typed "
                                     "during it pressed Next)")
        self.check(self.main in s.windows_any(), "after the backup the main window is still up")
        return page2

    def restore(self, page2):
        s = self.s
        top, left = SIDE_NEXT
        s.click(page2, (px(left + 487) + TOUR_INSET[0], px(top + 157) + TOUR_INSET[1]), "Next")
        s.wait_window(PAGE_CAPTIONS[3], 30)
        s.click(self.main, self.places["restore"], "Restore")
        notice = s.wait_window(MESSAGE_CAPTION, 30)
        s.wm_close(notice)
        s.wait_gone(notice, 20)
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        s.click(question, self.places["yes"], "Yes")
        since = self.pinger.now()
        # Files Backup clicked while the restore reads: at page 4, where it would start the
        # files backup, it has done nothing.
        time.sleep(1.0)
        s.click(self.main, self.places["files_backup"], "Files Backup")
        page4 = s.wait_window(PAGE_CAPTIONS[4], 240)
        started = s.wait_until(lambda: bool(s.windows(MANUAL_DEMO_CAPTION)), 3)
        self.check(not started, "a click on Files Backup during the restore starts nothing after it")
        self.wait_disk_idle()
        self.check_answers("the restore", since)
        return page4

    def files_backup(self, page4):
        s = self.s
        s.click(self.main, self.places["files_backup"], "Files Backup")
        since = self.pinger.now()
        s.wait_gone(page4, 60)
        s.wait_window(MANUAL_DEMO_CAPTION, 60)
        time.sleep(0.5)
        if s.windows(MESSAGE_CAPTION):
            raise Failure("the files backup ended before it could be looked at")
        self.minimize_and_restore("the files backup", others=(MANUAL_DEMO_CAPTION,))
        self.type_and_click(self.main, clicks=((self.places["restore"], "Restore"),
                                               (self.places["files_backup"], "Files Backup")))
        s.shot("files-backup-running")
        report = s.wait_window(MESSAGE_CAPTION, 240)
        self.check_answers("the files backup", since)
        time.sleep(2.5)
        s.shot("files-report")
        self.check(report in s.windows(MESSAGE_CAPTION),
                   "the files backup's result message stays until it is closed")
        self.check(self.main in s.windows_any(), "after the files backup the main window is still up")
        s.wm_close(report)
        s.wait_gone(report, 20)
        s.wait_window(PAGE_CAPTIONS[5], 60)
        self.check(self.main in s.windows_any(), "at page 5 the main window is still up")

    def run(self):
        page1 = self.start_up()
        page2 = self.backup(page1)
        page4 = self.restore(page2)
        self.files_backup(page4)
        if self.failures:
            raise Failure("%d fault(s): %s" % (len(self.failures), "; ".join(self.failures)))


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xprop", "xwininfo", "strace"):
        return 77
    clear_shots(args.out)
    s = Session(args.out)
    pinger = None
    try:
        s.start_display()
        s.start_window_manager()
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        env.pop("VEXATOUR_BACKUP_DRIVES", None)
        places = layout_places(s, args.probe, ("backup", "restore", "files_backup", "yes"), env)
        env["XDG_CONFIG_HOME"] = os.path.join(args.out, "config")
        pinger = Pinger(s.display)
        pinger.start()
        trace_log = os.path.join(args.out, "reads.log")
        cmd = ["strace", "-f", "-qq", "-o", trace_log, "-P", args.disk, "-e", "trace=pread64",
               "-e", "inject=pread64:delay_exit=%d" % READ_DELAY_US, args.program]
        s.program = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))
        Walk(s, places, pinger, trace_log).run()
        log("every check held")
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        if pinger:
            pinger.stop()
        s.stop()


def main():
    args = driver_arguments().parse_args()
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
