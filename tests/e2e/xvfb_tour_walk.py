#!/usr/bin/env python3
"""The whole tour walked as a user walks it, on a virtual X display with a real window
manager (openbox): every page from the welcome page to Exit Tour, with real pointer clicks at
the places the form designs give the controls (twips / 15 = pixels, from the window's own
geometry; the main window's controls sit below its menu bar, whose height and menu titles the
layout probe prints) and close requests sent through the window manager (wmctrl).

At each step it checks the window's caption, saves a screenshot, and for each kind of window
the window manager's view of its decorations (_NET_WM_ALLOWED_ACTIONS, _NET_WM_STATE,
_MOTIF_WM_HINTS, the window type, WM_TRANSIENT_FOR), which it also writes to decorations.txt.
After Exit Tour the program must have ended, the disk image must be unchanged (its checksum),
and, under strace, the program must have opened nothing for writing but its settings file.

  xvfb_tour_walk.py --program vexatour --probe layout_probe --disk demo.img --out DIR
                    [--skip files-report,scheduling] [--no-strace]

--skip leaves out steps whose behaviour is not in this build yet: "files-report" (the files
backup's report message after Files Backup on page 4), "scheduling" (the scheduler dialog's
Set on page 5, and the automatic backup demonstration with its real minute after Next on page
6); without them the walk closes the scheduler dialog through the window manager and expects
page 7 straight after Next on page 6.

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time

from x11session import (Failure, Session, away_from_a_minute_turn, centre, clear_shots,
                        demo_disk_missing, driver_arguments, empty_folder, failed, layout_places,
                        log, px, tools_missing)

TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
MESSAGE_CAPTION = "Important message"
SPLASH_CAPTION = "VexaCopy for Windows NT"
AUTO_CAPTION = "Automatic backup"
INTEGRITY_CAPTION = "Backup Integrity Check"
MANUAL_DEMO_CAPTION = "Manual Backup Demonstration"
AUTO_DEMO_CAPTION = "Automatic Backup Demonstration"
PAGE_CAPTIONS = {
    0: TOUR_LOAD_CAPTION,
    1: "Initial Verify and Backup",
    2: TOUR_LOAD_CAPTION,
    3: "Restoring Disks and Partitions",
    4: "Maintaining a frequent Backup schedule",
    5: "Automatically backing up partitions",
    6: "Automatically backing up partitions",
    7: "Understanding the Directory Panes",
    8: "Restoring Files and Folders",
    9: "Integrity Check",
    10: "Summary",
    11: "Summary",
}

# The tour window's layouts (twips): the Next button's top and left, Exit Tour's top, the
# window's outer height; the buttons are 975 x 315 and Exit Tour's left edge is 60.
LAYOUTS = {
    "large": (4140, 5760, 4140, 4875),
    "summary": (4485, 5760, 4485, 5220),
    "side": (3900, 3600, 3900, 4635),
    "wide": (1365, 8280, 1365, 2115),
    "narrow": (1365, 6480, 1365, 2115),
}
PAGE_LAYOUT = {0: "large", 11: "large", 10: "summary", 7: "wide", 8: "narrow"}
FRAME, CAPTION = 4, 19  # the classic frame and caption that the outer design size includes
# The tour window draws its own frame and caption (the window manager gives it none): its
# controls lie that far inside the window.
TOUR_INSET = (FRAME, FRAME + CAPTION)


def inset(at):
    return (at[0] + TOUR_INSET[0], at[1] + TOUR_INSET[1])


def tour_next(page):
    top, left, _, _ = LAYOUTS[PAGE_LAYOUT.get(page, "side")]
    return inset(centre(left, top, 975, 315))


def tour_exit(page):
    _, _, top, _ = LAYOUTS[PAGE_LAYOUT.get(page, "side")]
    return inset(centre(60, top, 975, 315))


# What each kind of window must (not) allow, from its design: every window but the main one
# has a fixed border (the main window is maximized, and the window manager fits it).
NO_MIN_MAX = {"forbid": {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"}}
EXPECT = {
    # No control box: only Exit Tour leaves the tour; stays on top.
    "tour": {"forbid": {"CLOSE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"},
             "state": {"ABOVE"}},
    "message": dict(NO_MIN_MAX, state={"MODAL"}, owned=True),
    "integrity": dict(NO_MIN_MAX, state={"MODAL"}, owned=True),
    "auto": {"forbid": {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"},
             "state": {"MODAL", "SKIP_TASKBAR"}, "owned": True},
    "splash": {"forbid": {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"},
               "state": {"SKIP_TASKBAR"}},
    "tour-message": NO_MIN_MAX,
    "main": {"forbid": set()},
}


def seconds_to(caption):
    """Seconds from now to the time "h:mm am/pm" at the end of `caption`, today or, when that
    has passed by more than half a day, tomorrow."""
    m = re.search(r"([0-9]{1,2}):([0-9]{2}) ([ap])m$", caption)
    if not m:
        return None
    hour = int(m.group(1)) % 12 + (12 if m.group(3) == "p" else 0)
    now = time.time()
    t = time.localtime(now)
    due = time.mktime((t.tm_year, t.tm_mon, t.tm_mday, hour, int(m.group(2)), 0, 0, 0, -1))
    if due < now - 43200:
        due += 86400
    return due - now


class Walk:
    def __init__(self, s, places, skip, out):
        self.s = s
        self.places = places
        self.skip = skip
        self.mb = places["menubar"][1]
        self.main = None
        self.report = []
        self.seen = set()
        self.out = out

    def check_decorations(self, kind, window, caption, owners=()):
        """`owners`: the windows besides the main window that may own it (the window it was
        opened over)."""
        d = self.s.decorations(window)
        if kind not in self.seen:
            self.seen.add(kind)
            self.report.append("%-13s %-52s actions=%s state=%s motif=%s type=%s transient_for=%s" % (
                kind, "'%s'" % caption, ",".join(d["actions"]) or "-", ",".join(d["state"]) or "-",
                d["motif"] or "-", ",".join(d["type"]) or "-", d["transient_for"] or "-"))
        e = EXPECT[kind]
        bad = e.get("forbid", set()) & set(d["actions"])
        if bad:
            raise Failure("%s '%s' allows %s (its design has no such button): %s" % (kind, caption, bad, d))
        missing = e.get("state", set()) - set(d["state"])
        if missing:
            raise Failure("%s '%s' lacks the state %s: %s" % (kind, caption, missing, d))
        if (e.get("owned") and self.main and d["transient_for"]
                and int(d["transient_for"], 16) not in (self.main, *owners)):
            raise Failure("%s '%s' belongs to %s, not to the main window" % (kind, caption, d["transient_for"]))
        if e.get("owned") and self.main and not d["transient_for"]:
            raise Failure("%s '%s' belongs to no window" % (kind, caption))
        return d

    def page(self, n, seconds=60, shots_of=None, other_than=()):
        w = self.s.wait_with_shots(PAGE_CAPTIONS[n], seconds, shots_of, other_than)
        self.check_decorations("tour", w, PAGE_CAPTIONS[n])
        self.s.shot("page%d" % n)
        return w

    def refused_close(self, window, what):
        """A close request through the window manager changes nothing."""
        self.s.wm_close(window)
        time.sleep(1.0)
        if window not in self.s.windows_any():
            raise Failure("%s closed on a close request its design refuses" % what)
        if self.s.program.poll() is not None:
            raise Failure("the program ended on a close request to %s" % what)

    def above_main(self, window, what):
        order = self.s.stacking()
        if self.main in order and window in order and order.index(window) < order.index(self.main):
            raise Failure("%s is below the main window: %s" % (what, order))

    def click_main(self, at, what):
        self.s.click(self.main, (at[0], at[1]), what)

    def run(self):
        s = self.s
        welcome = self.page(0)
        self.refused_close(welcome, "the welcome page")
        s.click(welcome, tour_next(0), "Next")

        # The splash is up while the disk is read; it may come and go quickly.
        deadline = time.time() + 30
        while time.time() < deadline and not s.windows(PAGE_CAPTIONS[1]):
            sp = s.windows(SPLASH_CAPTION)
            if sp and "splash" not in self.seen:
                self.check_decorations("splash", sp[-1], SPLASH_CAPTION)
                s.shot("splash")
            time.sleep(0.05)
        page1 = self.page(1)
        self.main = s.wait_window(MAIN_CAPTION)
        self.check_decorations("main", self.main, MAIN_CAPTION)
        # Stay on top: a click on the main window leaves the tour window above it.
        s.click(self.main, (270, 30 + self.mb), "the main window's top bar")
        time.sleep(0.5)
        self.above_main(page1, "the tour window")
        s.shot("page1-main-clicked")
        self.click_main(self.places["backup"], "Backup")
        s.wait_gone(page1, 30)
        page2 = self.page(2, 120, shots_of="backup")

        s.click(page2, tour_next(2), "Next")
        self.page(3)
        self.click_main(self.places["restore"], "Restore")
        notice = s.wait_window(MESSAGE_CAPTION)
        self.check_decorations("message", notice, MESSAGE_CAPTION)
        self.above_main(notice, "the restore's notice")
        s.shot("restore-notice")
        s.wm_close(notice)
        s.wait_gone(notice, 20)
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        s.shot("restore-question")
        s.click(question, self.places["yes"], "Yes")
        s.wait_gone(question, 20)
        page4 = self.page(4, 120, shots_of="restore")

        # Files Backup: its message window, then (when built) the report.
        self.click_main(centre(6180, 1020, 1515, 315, self.mb), "Files Backup")
        s.wait_gone(page4, 30)
        if "files-report" not in self.skip:
            # The message is up while the files backup runs, which may be quicker than a look.
            deadline = time.time() + 30
            while time.time() < deadline and not s.windows(MESSAGE_CAPTION):
                manual = s.windows(MANUAL_DEMO_CAPTION)
                if manual and "tour-message" not in self.seen:
                    self.check_decorations("tour-message", manual[-1], MANUAL_DEMO_CAPTION)
                    s.shot("files-backup")
                time.sleep(0.05)
            report = s.wait_with_shots(MESSAGE_CAPTION, 120, "files-backup")
            # The report comes up over the files backup's message window, which owns it.
            self.check_decorations("message", report, MESSAGE_CAPTION,
                                   owners=tuple(s.windows(MANUAL_DEMO_CAPTION)))
            s.shot("files-report")
            s.wm_close(report)
            s.wait_gone(report, 20)
        page5 = self.page(5, 120)

        # Automatic, then Select: the scheduler dialog.
        self.click_main(self.places["menu_automatic"], "the Automatic menu")
        time.sleep(0.5)
        s.shot("automatic-menu")
        self.click_main(self.places["automatic_select"], "Select")
        auto = s.wait_window(AUTO_CAPTION, 30)
        self.check_decorations("auto", auto, AUTO_CAPTION)
        s.shot("scheduler")
        if "scheduling" not in self.skip:
            s.click(auto, centre(3600, 240, 795, 315), "Set")
        else:
            s.wm_close(auto)
        s.wait_gone(auto, 20)
        page6 = self.page(6, 30, other_than=(page5,))
        # The demonstration schedules the start of the next minute: not in its last seconds.
        away_from_a_minute_turn()
        s.click(page6, tour_next(6), "Next")

        if "scheduling" not in self.skip:
            # The demonstration: the main window minimized with the backup's time as its
            # caption, a message that cannot be closed meanwhile, the backup at the next minute,
            # and a final message that the user closes.
            waiting = s.wait_window(AUTO_DEMO_CAPTION, 30)
            self.check_decorations("tour-message", waiting, AUTO_DEMO_CAPTION)
            s.shot("automatic-waiting")
            if "HIDDEN" not in s.decorations(self.main)["state"]:
                raise Failure("the main window is not minimized during the demonstration")
            if not s.wait_caption_matching(r"^VexaCopy - +[0-9]{1,2}:[0-9]{2} [ap]m$", 10):
                raise Failure("the main window's minimized caption shows no backup time")
            # The backup closes the waiting message at the due minute: a close request is only
            # judged while that minute is a few seconds away.
            left = seconds_to(s.caption_of(self.main))
            if left is None:
                raise Failure("the minimized caption '%s' names no time" % s.caption_of(self.main))
            if left > 4:
                self.refused_close(waiting, "the demonstration's waiting message")
            else:
                log("the due minute is %.1f s away: no close request to the waiting message" % left)
            s.wait_gone(waiting, 90)
            final = s.wait_with_shots(AUTO_DEMO_CAPTION, 120, "automatic-backup", other_than=(waiting,))
            s.shot("automatic-final")
            s.wm_close(final)
            s.wait_gone(final, 20)
        page7 = self.page(7, 150)

        # The directory panes: open a folder of the system pane by its folder symbol (left of
        # the row's bar), then a click on the tour window brings the root back. The pointer is
        # moved off the pane before its pixels are compared.
        pane = (px(120), px(1800) + self.mb, px(4620), px(4050))

        def pane_pixels():
            s.xdotool("mousemove", "--sync", "1015", "760")
            return s.pixels(self.main, pane)

        before = pane_pixels()
        folder = (px(120) + 2 + 8, px(1800) + self.mb + 2 + 14 + 7)  # row 1: GAMES
        # A click chooses the row first; that root, with the row chosen, is what comes back.
        s.click(self.main, folder, "the pane's second row")
        if not s.wait_until(lambda: pane_pixels() != before, 10):
            raise Failure("a click on the pane's second row did not choose it")
        time.sleep(0.5)
        root = pane_pixels()
        s.double_click(self.main, folder, "the folder symbol of the pane's second row")
        if not s.wait_until(lambda: pane_pixels() != root, 10):
            raise Failure("the folder did not open in the pane")
        self.above_main(page7, "the tour window")
        s.shot("page7-folder")
        s.click(page7, (200, 40), "the tour window")
        if not s.wait_until(lambda: pane_pixels() == root, 10):
            raise Failure("a click on the tour window did not bring the root back")
        s.shot("page7-root")
        s.click(page7, tour_next(7), "Next")
        page8 = self.page(8)
        s.click(page8, tour_next(8), "Next")
        page9 = self.page(9)

        self.click_main(self.places["menu_integrity"], "the Integrity menu")
        integ = s.wait_window(INTEGRITY_CAPTION, 30)
        self.check_decorations("integrity", integ, INTEGRITY_CAPTION)
        s.shot("integrity")
        s.click(integ, centre(2340, 840, 1030, 315), "Check Now")
        s.wait_gone(integ, 20)
        s.wait_gone(page9, 20)
        page10 = self.page(10, 30)
        s.click(page10, tour_next(10), "Next")
        # Page 11 keeps the caption; the window takes the large layout.
        h11 = px(LAYOUTS["large"][3])  # the outer height: the window is drawn with its frame
        if not s.wait_until(lambda: s.size(page10)[1] == h11, 10):
            raise Failure("page 11 did not come (window height %d, not %d)" % (s.size(page10)[1], h11))
        time.sleep(0.3)
        s.shot("page11")
        s.click(page10, tour_exit(11), "Exit Tour")
        if not s.wait_until(lambda: s.program.poll() is not None, 15):
            raise Failure("the program is still running after Exit Tour")
        log("the program ended after Exit Tour, status", s.program.returncode)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")


def writes_in(trace, allowed_dirs):
    """The paths the trace shows opened for writing (successfully) outside allowed_dirs."""
    bad = []
    pat = re.compile(r'open(?:at)?\((?:[^,]+, )?"([^"]*)", ([A-Z_|]+)[^)]*\)\s*=\s*(-?\d+)')
    with open(trace) as f:
        for line in f:
            m = pat.search(line)
            if not m or int(m.group(3)) < 0:
                continue
            path, flags = m.group(1), m.group(2).split("|")
            if not any(w in flags for w in WRITE_FLAGS):
                continue
            if path in ("/dev/null",):
                continue
            if any(os.path.abspath(path).startswith(d + os.sep) for d in allowed_dirs):
                continue
            bad.append("%s (%s)" % (path, m.group(2)))
    return bad


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xprop"):
        return 77
    use_strace = not args.no_strace and shutil.which("strace")
    skip = set(x for x in args.skip.split(",") if x)
    clear_shots(args.out)
    config = empty_folder(os.path.join(args.out, "config"))
    before = sha256(args.disk)
    s = Session(args.out)
    walk = None
    try:
        s.start_display()
        s.start_window_manager()
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        places = layout_places(s, args.probe, ("backup", "restore", "yes", "menubar",
                                               "menu_automatic", "menu_integrity",
                                               "automatic_select"), env)
        log("places", places)
        env["XDG_CONFIG_HOME"] = config
        # The toolkit's caches and runtime files go to the walk's own folders, which the
        # read-only check looks at apart from the settings.
        env["XDG_CACHE_HOME"] = os.path.join(args.out, "cache")
        runtime = os.path.join(args.out, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        # The splash stays up long enough to be looked at.
        env["VEXATOUR_SPLASH_MS"] = "1500"
        if args.nt_major:
            env["VEXATOUR_NT_MAJOR"] = args.nt_major
        trace = os.path.join(args.out, "opens.strace")
        cmd = [args.program]
        if use_strace:
            cmd = ["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace] + cmd
        s.program = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))
        walk = Walk(s, places, skip, args.out)
        walk.run()
        if sha256(args.disk) != before:
            raise Failure("the disk image changed")
        log("the disk image is unchanged (sha256 %s)" % before[:16])
        if use_strace:
            bad = writes_in(trace, [config])
            if bad:
                raise Failure("opened for writing besides the settings: " + "; ".join(bad[:10]))
            settings = [os.path.relpath(os.path.join(d, f), config)
                        for d, _, fs in os.walk(config) for f in fs]
            log("opened for writing: the settings only", settings)
        if skip:
            log("steps left out:", ",".join(sorted(skip)))
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        if walk and walk.report:
            with open(os.path.join(args.out, "decorations.txt"), "w") as f:
                f.write("\n".join(walk.report) + "\n")
            for line in walk.report:
                log("decorations:", line)
        s.stop()


def main():
    ap = driver_arguments()
    ap.add_argument("--skip", default="", help="files-report,scheduling: steps not built yet")
    ap.add_argument("--nt-major", default="", help="VEXATOUR_NT_MAJOR for the program")
    ap.add_argument("--no-strace", action="store_true")
    args = ap.parse_args()
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
