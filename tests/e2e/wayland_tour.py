#!/usr/bin/env python3
"""The tour in a Wayland session, started as a GNOME user starts a program: GNOME's
compositor (mutter) headless, with its Xwayland, WAYLAND_DISPLAY and DISPLAY set, Qt's Wayland
plugin installed and no platform chosen for Qt. The program must go to the X display
(Xwayland), where the tour keeps its promises:

- every tour page's window stands at its design place (its own frame's top left);
- after a click into the main window, the tour window is still above it;
- F6 moves the keyboard from the main window to the tour window and back;
- the whole tour walked by keys (the keyboard walk of xvfb_tour_keys.py) reaches Exit Tour,
  and the program ends; the disk image is unchanged.

Then the program is started once more without an X display: it runs on Wayland itself and
says once, on standard error, what does not hold there.

  wayland_tour.py --program vexatour --probe layout_probe --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import os
import subprocess
import sys
import time

from wayland_session import WaylandSession, wayland_plugin_missing
from x11session import (Failure, clear_shots, demo_disk_missing, driver_arguments, empty_folder,
                        failed, layout_places, log, px, tools_missing)
from xvfb_tour_keys import KeyWalk
from xvfb_tour_walk import MAIN_CAPTION, PAGE_CAPTIONS, PAGE_LAYOUT, sha256

# Where each layout puts the tour window (twips: left, top), on a system of major version 4.
PLACES = {"large": (1342, 1170), "summary": (1342, 1170), "side": (4755, 2115),
          "wide": (90, 240), "narrow": (90, 240)}

NOTICE = "vexatour: running on Wayland without an X display:"


class WaylandWalk(KeyWalk):
    clicked = False

    def page(self, n, seconds=60, shots_of=None, other_than=()):
        w = super().page(n, seconds, shots_of, other_than)
        self.at_design_place(w, n)
        if n == 1 and not self.clicked:
            self.clicked = True
            self.click_into_main(w)
        return w

    def at_design_place(self, window, n):
        left, top = PLACES[PAGE_LAYOUT.get(n, "side")]
        want = (px(left), px(top))
        if not self.s.wait_until(lambda: self.s.origin(window) == want, 5):
            raise Failure("the tour window of page %d stands at %s, not at its design place %s"
                          % (n, self.s.origin(window), want))

    def active(self):
        v = self.s.xprop(None, "_NET_ACTIVE_WINDOW").replace("window id #", "").strip()
        return int(v.split(",")[0], 16) if v.startswith("0x") else None

    def click_into_main(self, tour):
        """A click into the main window (its top bar, where it chooses nothing) makes it the
        active window; the tour window stays above it, and F6 brings the keyboard back."""
        s = self.s
        self.main = s.wait_window(MAIN_CAPTION)
        s.click(self.main, (270, 30 + self.mb), "the main window's top bar")
        if not s.wait_until(lambda: self.active() == self.main, 5):
            raise Failure("the click did not make the main window active (active: %s)" % self.active())
        time.sleep(0.5)
        self.above_main(tour, "the tour window after a click into the main window")
        s.shot("page1-main-clicked")
        self.switch(tour, "the tour window after F6 from the clicked main window")


def native_run(s, args, env):
    """Without an X display the program runs on Wayland itself and says once what does not
    hold there; it shows no window on the X display."""
    e = dict(env)
    e.pop("DISPLAY", None)
    e.pop("XAUTHORITY", None)
    err = os.path.join(args.out, "native.log")
    p = subprocess.Popen([args.program], env=e, stdout=subprocess.DEVNULL, stderr=open(err, "w"))
    try:
        time.sleep(5)
        if p.poll() is not None:
            raise Failure("without an X display the program ended (status %s): %s"
                          % (p.returncode, open(err).read()))
        if s.windows(PAGE_CAPTIONS[0]):
            raise Failure("without DISPLAY the welcome page came up on the X display")
        said = [line for line in open(err).read().splitlines() if line.startswith(NOTICE)]
        if len(said) != 1:
            raise Failure("the notice of what does not hold on Wayland was said %d times: %s"
                          % (len(said), open(err).read()))
        log("natively on Wayland:", said[0])
    finally:
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()


def run(args):
    if tools_missing("mutter", "dbus-run-session", "Xwayland", "xdotool", "xdpyinfo", "xprop",
                     "xwininfo") or wayland_plugin_missing():
        return 77
    clear_shots(args.out)
    config = empty_folder(os.path.join(args.out, "config"))
    before = sha256(args.disk)
    s = WaylandSession(args.out)
    try:
        s.start_display()
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        probe_env = dict(env, QT_QPA_PLATFORM="xcb")
        places = layout_places(s, args.probe, ("menubar",), probe_env)
        env["XDG_CONFIG_HOME"] = config
        env["XDG_CACHE_HOME"] = os.path.join(args.out, "cache")
        log_path = os.path.join(args.out, "program.log")
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(log_path, "w"))
        WaylandWalk(s, places, set(), args.out).run()
        if NOTICE in open(log_path).read():
            raise Failure("on Xwayland the program said it runs on Wayland itself")
        if sha256(args.disk) != before:
            raise Failure("the disk image changed")
        native_run(s, args, env)
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        s.stop()


def main():
    args = driver_arguments().parse_args()
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
