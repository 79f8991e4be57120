#!/usr/bin/env python3
"""The windows while an operation holds the program, on a virtual X display with a real
window manager (openbox) and real input: the backup side of the disk is a second name of the
demo disk, and every read of it is slowed down under strace (inject=pread64:delay_exit), so
that the backup's integrity check and the files backup last seconds, as on a real disk.

Checked on the way from page 1 to page 5:
- Help's Contents window opens above the tour window;
- during the backup (unless --skip-restore), a minimize and a restore bring the main window
  back maximized, on the screen and drawn while the integrity check still runs;
- during the backup a close request (the window manager's close button, and Alt+F4) is
  refused and forgotten: after the backup the main window is still there and the tour goes on;
- the integrity dialog is drawn while its check runs (the pixels of its progress line);
- page 2 is drawn at once, before the directory is read again;
- the files backup's message window is drawn while the search runs (its line's pixels), and
  the main window shows nothing of the tour page that closed over it;
- every window sits with its outer frame at its design place: the integrity dialog, the
  message dialog, the tour message window;
- Enter in the scheduler dialog, from a text box, presses its default button Set.

  xvfb_while_busy.py --program vexatour --probe layout_probe --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

from x11session import (Failure, Session, centre, clear_shots, demo_disk_missing, driver_arguments,
                        failed, layout_places, log, px, read_frame_buffer, rgb_pixels,
                        tools_missing)

TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
MESSAGE_CAPTION = "Important message"
INTEGRITY_CAPTION = "Backup Integrity Check"
MANUAL_DEMO_CAPTION = "Manual Backup Demonstration"
AUTO_CAPTION = "Automatic backup"
HELP_CAPTION_PART = "Help"
PAGE_CAPTIONS = {
    1: "Initial Verify and Backup",
    2: TOUR_LOAD_CAPTION,
    3: "Restoring Disks and Partitions",
    4: "Maintaining a frequent Backup schedule",
    5: "Automatically backing up partitions",
    6: "Automatically backing up partitions",
}
# Every read of the backup side takes this long (microseconds).
READ_DELAY_US = 700000
FRAME, CAPTION = 4, 19
TOUR_INSET = (FRAME, FRAME + CAPTION)
LIGHT_YELLOW = (255, 255, 192)
SIDE = (3900, 3600, 3900, 4635)  # the tour's side layout: Next top, left; Exit top; height
SIDE_LEFT = 4755  # the side layout's left and width


def integrity_up(s):
    return bool(s.windows(INTEGRITY_CAPTION))


def tour_next():
    top, left, _, _ = SIDE
    at = centre(left, top, 975, 315)
    return (at[0] + TOUR_INSET[0], at[1] + TOUR_INSET[1])


def ink(raw, back):
    """The pixels that are neither the background nor near it."""
    return sum(1 for p in rgb_pixels(raw) if max(abs(p[k] - back[k]) for k in range(3)) > 60)


class Busy:
    def __init__(self, s, places, check_restore):
        self.s = s
        self.check_restore = check_restore
        self.places = places
        self.mb = places["menubar"][1]
        self.main = None
        self.failures = []

    def check(self, ok, what):
        log(("ok: " if ok else "FAULT: ") + what)
        if not ok:
            self.failures.append(what)

    def frame_place(self, window):
        """The outer frame's top left on the screen: the client's place less the frame the
        window manager put round it (_NET_FRAME_EXTENTS: left, right, top, bottom)."""
        x, y = self.s.origin(window)
        ext = [int(v) for v in self.s.xprop(window, "_NET_FRAME_EXTENTS").split(",") if v.strip()]
        if len(ext) != 4:
            ext = [0, 0, 0, 0]
        return x - ext[0], y - ext[2]

    def check_frame_place(self, window, what, left_tw, top_tw):
        fx, fy = self.frame_place(window)
        want = (px(left_tw), px(top_tw))
        self.check(abs(fx - want[0]) <= 1 and abs(fy - want[1]) <= 1,
                   "%s's frame at %d,%d (its design place %d,%d)" % (what, fx, fy, want[0], want[1]))

    def screen_pixels(self, rect):
        return read_frame_buffer(os.path.join(self.s.fbdir, "Xvfb_screen0"), rect)

    def main_state(self):
        return set(a.replace("_NET_WM_STATE_", "") for a in self.s.atoms(self.main, "_NET_WM_STATE"))

    def page(self, n, seconds=60, other_than=()):
        w = self.s.wait_window(PAGE_CAPTIONS[n], seconds, other_than)
        self.s.shot("page%d" % n)
        return w

    def page2_drawn_at_once(self):
        """Page 2 comes up as the backup ends, before the root directory is read again (a read
        of the backup side, 0.7 s): its text area is drawn at once, light yellow, with no other
        window's pixels in it. Looked at from the moment the window is mapped."""
        s = self.s
        deadline = time.time() + 120
        while not s.windows(PAGE_CAPTIONS[2]):
            if time.time() > deadline:
                raise Failure("no page 2 within 120 s")
            time.sleep(0.02)
        mapped = time.time()
        # The side layout's place and size (top 2115 twips under major version 4).
        rect = (px(SIDE_LEFT), px(2115), px(SIDE_LEFT), px(SIDE[3]))
        drawn_after = None
        while time.time() < mapped + 1.5:
            pixels = rgb_pixels(self.screen_pixels(rect))
            yellow = sum(1 for p in pixels if p == LIGHT_YELLOW) / max(1, len(pixels))
            if yellow >= 0.5:
                drawn_after = time.time() - mapped
                break
            time.sleep(0.02)
        self.check(drawn_after is not None and drawn_after <= 0.45,
                   "page 2 is drawn as it comes up, before the directory is read again (%s)"
                   % ("after %.2f s" % drawn_after if drawn_after is not None else "not within 1.5 s"))
        return self.page(2, 10)

    def help_above_the_tour(self, tour):
        s = self.s
        s.click(self.main, self.places["menu_help"], "the Help menu")
        time.sleep(0.4)
        s.click(self.main, self.places["help_contents"], "Contents")
        deadline = time.time() + 15
        help_window = None
        while time.time() < deadline and help_window is None:
            for w in s.windows_any():
                if w not in (tour, self.main) and HELP_CAPTION_PART in s.caption_of(w):
                    help_window = w
            time.sleep(0.1)
        if help_window is None:
            raise Failure("no help window after Help, Contents")
        time.sleep(0.5)
        s.shot("help")
        order = s.stacking()
        self.check(tour in order and help_window in order and order.index(help_window) > order.index(tour),
                   "the help window is above the tour window (stacking %s, help %d, tour %d)"
                   % (order, help_window, tour))
        s.wm_close(help_window)
        s.wait_gone(help_window, 10)

    def undrawn_share(self, window):
        """The share of the window's client area in pure black: what the screen holds where an
        X window nobody has drawn since its mapping lies (the display's bare root)."""
        x, y = self.s.origin(window)
        w, h = self.s.size(window)
        pixels = rgb_pixels(self.screen_pixels((x, y, w, h)))
        if not pixels:
            return 1.0  # not on the screen (yet)
        return sum(1 for p in pixels if p == (0, 0, 0)) / len(pixels)

    def minimize_and_restore(self):
        """A minimize and a restore while the operation runs (its integrity check, whose reads
        of the slowed backup side take 0.7 s each): the main window comes back maximized, on
        the screen and drawn, within a few reads rather than at the operation's end."""
        s = self.s
        before = self.main_state()
        s.xdotool("windowminimize", str(self.main))
        s.wait_until(lambda: "HIDDEN" in self.main_state(), 5)
        # Restored once the check runs: its reads are the slow ones.
        s.wait_window(INTEGRITY_CAPTION, 60)
        log("minimized: state", sorted(self.main_state()))
        subprocess.run(["wmctrl", "-i", "-a", "0x%x" % self.main], env=s.env(), timeout=20)
        s.wait_until(lambda: "HIDDEN" not in self.main_state(), 5)
        restored = time.time()
        black = self.undrawn_share(self.main)
        while black > 0.25 and time.time() < restored + 2.5:
            time.sleep(0.1)
            black = self.undrawn_share(self.main)
        drawn_after = time.time() - restored
        s.shot("backup-restored")
        self.check(black <= 0.25 and integrity_up(s),
                   "restored while the check runs the main window is drawn (%.0f%% of it undrawn "
                   "%.1f s after the restore, the check %s)"
                   % (100 * black, drawn_after, "still running" if integrity_up(s) else "over"))
        state = self.main_state()
        x, y = s.origin(self.main)
        w, h = s.size(self.main)
        self.check({"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= state and "HIDDEN" not in state,
                   "restored during the backup the main window is maximized (state %s, before %s)"
                   % (sorted(state), sorted(before)))
        self.check(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768,
                   "restored during the backup the main window lies on the screen (%d,%d %dx%d)" % (x, y, w, h))

    def backup(self, page1):
        s = self.s
        s.click(self.main, self.places["backup"], "Backup")
        s.wait_gone(page1, 30)
        time.sleep(0.6)
        s.shot("backup-running")
        if self.check_restore:
            self.minimize_and_restore()
        # Close requests: the window manager's close button, then Alt+F4 on the main window.
        s.wm_close(self.main)
        s.xdotool("windowactivate", "--sync", str(self.main))
        s.xdotool("key", "--clearmodifiers", "alt+F4")
        integrity = s.wait_window(INTEGRITY_CAPTION, 60)
        self.check_frame_place(integrity, "the integrity dialog", 2970, 2265)
        # The progress line (Text1) holds "Checking logical Backup drive C:" in black: looked
        # at while the dialog is still up (a look counts only when the dialog outlived it).
        x0, y0 = s.origin(integrity)
        seen, deadline = 0, time.time() + 3
        while time.time() < deadline:
            line = self.screen_pixels((x0 + px(60) + 2, y0 + px(240) + 2, px(3435) - 4, px(315) - 4))
            if integrity not in s.windows_any():
                break
            seen = ink(line, (192, 192, 192))
            if seen > 40:
                break
            time.sleep(0.1)
        s.shot("integrity-check")
        self.check(seen > 40, "the integrity dialog's progress line is drawn while the check runs "
                   "(%d pixels of ink)" % seen)
        page2 = self.page2_drawn_at_once()
        time.sleep(1.0)
        self.check(s.program.poll() is None and self.main in s.windows_any(),
                   "after the backup the main window is still up (the close requests were refused)")
        return page2

    def restore(self, page3):
        s = self.s
        s.click(self.main, self.places["restore"], "Restore")
        notice = s.wait_window(MESSAGE_CAPTION, 30)
        s.shot("restore-notice")
        self.check_frame_place(notice, "the restore's notice", 1440, 3210)
        s.wm_close(notice)
        s.wait_gone(notice, 20)
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        self.check_frame_place(question, "the restore's question", 1440, 3210)
        s.click(question, self.places["yes"], "Yes")
        s.wait_gone(question, 20)
        return self.page(4, 120)

    def files_backup(self, page4):
        s = self.s
        tour_rect = (*self.s.origin(page4), *self.s.size(page4))
        s.click(self.main, centre(6180, 1020, 1515, 315, self.mb), "Files Backup")
        s.wait_gone(page4, 30)
        manual = s.wait_window(MANUAL_DEMO_CAPTION, 30)
        time.sleep(0.8)
        if s.windows(MESSAGE_CAPTION):
            raise Failure("the files backup ended before its message window could be looked at")
        s.shot("files-backup-running")
        self.check_frame_place(manual, "the files backup's message window", 1395, 2200)
        x0, y0 = s.origin(manual)
        area = self.screen_pixels((x0 + px(60), y0 + px(60), px(6495), px(300)))
        yellow = sum(1 for p in rgb_pixels(area) if p == LIGHT_YELLOW)
        self.check(yellow > len(area) // 8 and ink(area, LIGHT_YELLOW) > 40,
                   "the files backup's message window is drawn while it runs (%d yellow, %d ink pixels)"
                   % (yellow, ink(area, LIGHT_YELLOW)))
        # Where the tour page lay, outside the message window: none of its light yellow.
        mx, my = s.origin(manual)
        mw, mh = s.size(manual)
        ghost = 0
        raw = self.screen_pixels(tour_rect)
        for i, p in enumerate(rgb_pixels(raw)):
            x, y = tour_rect[0] + i % tour_rect[2], tour_rect[1] + i // tour_rect[2]
            if mx - 8 <= x < mx + mw + 8 and my - 30 <= y < my + mh + 8:
                continue
            ghost += p == LIGHT_YELLOW
        # The panes' folder symbols share the colour: a few dozen pixels; a page's text area
        # left on the screen is tens of thousands.
        self.check(ghost < 1000, "the main window shows nothing of the closed tour page (%d light yellow"
                   " pixels where it lay)" % ghost)
        report = s.wait_window(MESSAGE_CAPTION, 120)
        s.shot("files-report")
        s.wm_close(report)
        s.wait_gone(report, 20)
        return self.page(5, 60)

    def scheduler_enter(self):
        s = self.s
        s.click(self.main, self.places["menu_automatic"], "the Automatic menu")
        time.sleep(0.4)
        s.click(self.main, self.places["automatic_select"], "Select")
        auto = s.wait_window(AUTO_CAPTION, 30)
        s.shot("scheduler")
        # Into the minute box, then Enter.
        s.click(auto, centre(3360, 600 + 1380, 615, 315), "the minute box")
        time.sleep(0.3)
        s.xdotool("key", "--clearmodifiers", "Return")
        gone = s.wait_until(lambda: auto not in s.windows_any(), 5)
        self.check(gone, "Enter in the scheduler's minute box presses Set and closes the dialog")
        if not gone:
            s.wm_close(auto)
            s.wait_gone(auto, 10)
        self.page(6, 30)

    def run(self):
        s = self.s
        welcome = s.wait_window(TOUR_LOAD_CAPTION, 60)
        s.click(welcome, (px(5760 + 487) + TOUR_INSET[0], px(4140 + 157) + TOUR_INSET[1]), "Next")
        page1 = self.page(1, 120)
        self.main = s.wait_window(MAIN_CAPTION, 30)
        self.help_above_the_tour(page1)
        page2 = self.backup(page1)
        s.click(page2, tour_next(), "Next")
        page3 = self.page(3)
        page4 = self.restore(page3)
        self.files_backup(page4)
        self.scheduler_enter()
        if self.failures:
            raise Failure("%d fault(s): %s" % (len(self.failures), "; ".join(self.failures)))


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xprop", "xwininfo", "strace"):
        return 77
    clear_shots(args.out)
    # The backup side: the same disk under a name of its own, so that strace slows only its
    # reads (a second link to the same file; a copy where no link can be made).
    backup_side = os.path.join(args.out, "backup-side.img")
    if os.path.exists(backup_side):
        os.remove(backup_side)
    try:
        os.link(args.disk, backup_side)
    except OSError:
        shutil.copyfile(args.disk, backup_side)
    s = Session(args.out)
    try:
        s.start_display()
        s.start_window_manager()
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        places = layout_places(s, args.probe, ("backup", "restore", "yes", "menubar", "menu_automatic",
                                               "automatic_select", "menu_help", "help_contents"), env)
        log("places", places)
        env["VEXATOUR_BACKUP_DRIVES"] = backup_side
        env["XDG_CONFIG_HOME"] = os.path.join(args.out, "config")
        cmd = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", backup_side, "-e", "trace=pread64",
               "-e", "inject=pread64:delay_exit=%d" % READ_DELAY_US, args.program]
        s.program = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))
        Busy(s, places, not args.skip_restore).run()
        log("every check held")
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        s.stop()
        if os.path.exists(backup_side):
            os.remove(backup_side)


def main():
    ap = driver_arguments()
    ap.add_argument("--skip-restore", action="store_true",
                    help="leave out the minimize and restore of the main window during the backup")
    args = ap.parse_args()
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
