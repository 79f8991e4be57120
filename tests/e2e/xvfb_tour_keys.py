#!/usr/bin/env python3
"""The whole tour walked by keyboard only, on a virtual X display with a real window manager
(openbox): from the welcome page to Exit Tour with real key presses (xdotool key) and no
pointer clicks at all. F6 switches between the tour window and the main window, where the
control the page asks for must have the keyboard (the X input focus is checked after every
switch); Enter presses the focused button; Enter and Escape close the messages that have no
button; Enter presses the scheduler's Set and, from the date box, the integrity dialog's Check
Now; on page 7 a folder of the system pane is opened by Down and Enter and left by Backspace
(the pane's pixels are compared).

  xvfb_tour_keys.py --program vexatour --probe layout_probe --disk demo.img --out DIR
                    [--skip set-by-enter]

--skip set-by-enter reaches Set by Tab where this build does not yet press a dialog's default
button on Enter.

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import os
import subprocess
import sys
import time

from x11session import (Failure, Session, away_from_a_minute_turn, clear_shots, demo_disk_missing,
                        driver_arguments, empty_folder, failed, layout_places, log, tools_missing)
from xvfb_tour_walk import (AUTO_CAPTION, AUTO_DEMO_CAPTION, INTEGRITY_CAPTION, LAYOUTS,
                            MAIN_CAPTION, MESSAGE_CAPTION, Walk, px, sha256)


class KeyWalk(Walk):
    def key(self, *keys):
        log("key", " ".join(keys))
        for k in keys:
            self.s.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.15)

    def focused(self):
        f = self.s.xdotool("getwindowfocus")
        return int(f) if f.isdigit() else None

    def wait_focus(self, window, what, seconds=10):
        if not self.s.wait_until(lambda: self.focused() == window, seconds):
            raise Failure("%s does not have the keyboard (focus on %s, not %s)" % (
                what, self.focused(), window))

    def switch(self, to, what):
        """F6, and the keyboard must be in `to` afterwards."""
        self.key("F6")
        self.wait_focus(to, what)
        time.sleep(0.3)

    def close_message(self, key, other_than=()):
        """The message window without a button that comes up: it has the keyboard, and `key`
        closes it."""
        m = self.s.wait_window(MESSAGE_CAPTION, 120, other_than=other_than)
        self.wait_focus(m, "the message '%s'" % MESSAGE_CAPTION)
        self.s.shot("message-" + key.lower())
        self.key(key)
        self.s.wait_gone(m, 20)
        return m

    def pane_pixels(self):
        pane = (px(120), px(1800) + self.mb, px(4620), px(4050))
        return self.s.pixels(self.main, pane)

    def run(self):
        s = self.s
        # Keep the pointer in a corner for the whole walk: nothing here is pointed at.
        s.xdotool("mousemove", "--sync", "1015", "760")
        welcome = self.page(0)
        self.wait_focus(welcome, "the welcome page")
        self.key("Return")  # Next is focused

        page1 = self.page(1, 60)
        self.main = s.wait_window(MAIN_CAPTION)
        self.wait_focus(page1, "the tour window on page 1")
        # To the main window and back once, then Backup there.
        self.switch(self.main, "the main window after F6 on page 1")
        self.switch(page1, "the tour window after F6 from the main window")
        self.switch(self.main, "the main window after F6 on page 1")
        self.key("Return")  # Backup is focused
        s.wait_gone(page1, 30)
        page2 = self.page(2, 120, shots_of="backup")
        self.wait_focus(page2, "the tour window on page 2")
        self.key("Return")  # Next
        # Page 3 comes in the same window; Next is hidden there and Exit Tour has the focus,
        # so only F6 and Restore go on.
        page3 = self.page(3)
        self.switch(self.main, "the main window on page 3")
        self.key("Return")  # Restore
        notice = self.close_message("Escape")
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        self.wait_focus(question, "the restore's question")
        self.key("Return")  # Yes is focused
        s.wait_gone(question, 20)
        page4 = self.page(4, 120, shots_of="restore", other_than=(page3,))

        self.switch(self.main, "the main window on page 4")
        self.key("Return")  # Files Backup
        s.wait_gone(page4, 30)
        self.close_message("Return")  # the report
        page5 = self.page(5, 120)

        # F6 opens the Automatic menu with Select highlighted.
        self.key("F6")
        time.sleep(0.8)
        s.shot("automatic-menu")
        self.key("Return")
        auto = s.wait_window(AUTO_CAPTION, 30)
        self.wait_focus(auto, "the scheduler")
        s.shot("scheduler")
        if "set-by-enter" in self.skip:
            self.key("Tab", "Return")  # from the date box to Set
        else:
            self.key("Return")  # Set, the default button
        if not s.wait_until(lambda: auto not in s.windows_any(), 5):
            raise Failure("Enter in the scheduler did not press its default button Set")
        page6 = self.page(6, 30, other_than=(page5,))
        self.wait_focus(page6, "the tour window on page 6")
        away_from_a_minute_turn()
        self.key("Return")  # Next: the automatic backup demonstration

        waiting = s.wait_window(AUTO_DEMO_CAPTION, 30)
        self.wait_focus(waiting, "the demonstration's waiting message")
        s.shot("automatic-waiting")
        # Its Close command is greyed meanwhile: Escape leaves it up.
        self.key("Escape")
        time.sleep(1.0)
        if waiting not in s.windows_any() and not s.wait_until(lambda: s.windows(AUTO_DEMO_CAPTION), 3):
            raise Failure("Escape closed the waiting message whose Close command is greyed")
        s.wait_gone(waiting, 90)
        final = s.wait_with_shots(AUTO_DEMO_CAPTION, 120, "automatic-backup", other_than=(waiting,))
        self.wait_focus(final, "the demonstration's final message")
        s.shot("automatic-final")
        self.key("Return")
        s.wait_gone(final, 20)
        page7 = self.page(7, 150)
        self.wait_focus(page7, "the tour window on page 7")

        # The system pane has the keyboard after F6; Down chooses the second row (a folder),
        # Enter opens it, Backspace brings the root back.
        before = self.pane_pixels()
        self.switch(self.main, "the main window on page 7")
        self.key("Down")
        if not s.wait_until(lambda: self.pane_pixels() != before, 10):
            raise Failure("Down in the system pane did not move the selection")
        time.sleep(0.5)
        root = self.pane_pixels()
        self.key("Return")
        if not s.wait_until(lambda: self.pane_pixels() != root, 10):
            raise Failure("Enter on the folder row did not open the folder")
        s.shot("page7-folder")
        self.key("BackSpace")
        if not s.wait_until(lambda: self.pane_pixels() == root, 10):
            raise Failure("Backspace did not bring the root directory back")
        s.shot("page7-root")
        self.switch(page7, "the tour window from the main window on page 7")
        self.key("Return")  # Next
        self.page(8)
        self.key("Return")  # Next
        self.page(9)

        # F6 highlights the Integrity menu; Enter chooses it.
        self.key("F6")
        time.sleep(0.5)
        s.shot("integrity-menu")
        self.key("Return")
        integ = s.wait_window(INTEGRITY_CAPTION, 30)
        self.wait_focus(integ, "the integrity dialog")
        s.shot("integrity")
        # The keyboard is in the date box; Enter there presses Check Now, the default button.
        self.key("Return")
        if not s.wait_until(lambda: integ not in s.windows_any(), 5):
            raise Failure("Enter in the integrity dialog did not press its default button Check Now")
        page10 = self.page(10, 30)
        self.wait_focus(page10, "the tour window on page 10")
        self.key("Return")  # Next
        h11 = px(LAYOUTS["large"][3])
        if not s.wait_until(lambda: s.size(page10)[1] == h11, 10):
            raise Failure("page 11 did not come (window height %d, not %d)" % (s.size(page10)[1], h11))
        time.sleep(0.3)
        s.shot("page11")
        self.key("Return")  # Exit Tour, the one button left
        if not s.wait_until(lambda: s.program.poll() is not None, 15):
            raise Failure("the program is still running after Enter on Exit Tour")
        log("the program ended after Exit Tour, status", s.program.returncode)

def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xprop"):
        return 77
    clear_shots(args.out)
    config = empty_folder(os.path.join(args.out, "config"))
    before = sha256(args.disk)
    s = Session(args.out)
    try:
        s.start_display()
        s.start_window_manager()
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        places = layout_places(s, args.probe, ("menubar",), env)
        env["XDG_CONFIG_HOME"] = config
        env["XDG_CACHE_HOME"] = os.path.join(args.out, "cache")
        runtime = os.path.join(args.out, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))
        walk = KeyWalk(s, places, set(x for x in args.skip.split(",") if x), args.out)
        walk.run()
        if sha256(args.disk) != before:
            raise Failure("the disk image changed")
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        s.stop()


def main():
    ap = driver_arguments()
    ap.add_argument("--skip", default="",
                    help="set-by-enter: Tab to Set instead of Enter on the scheduler's default button")
    args = ap.parse_args()
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
