#!/usr/bin/env python3
"""The backup of D: on a high-resolution screen (QT_SCALE_FACTOR=2 on a 2048 x 1536 virtual
display, openbox managing the windows): the second partition is chosen with the selection
row's spin arrow on tour page 1, Backup runs its progress view over the directory panes, and
once the tour's page 2 is up the directory layout is back with nothing of the progress view
left: no pixel of the progress map's or the legend's colours anywhere in the main window
outside the tour window.

  xvfb_scale2_backup.py --program vexatour --probe layout_probe --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

from x11session import Failure, Session, layout_places, log, read_frame_buffer

SCALE = 2
TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
PAGE1 = "Initial Verify and Backup"
FRAME, CAPTION = 4, 19


def scaled(at):
    return (at[0] * SCALE, at[1] * SCALE)


def rgb_pixels(raw):
    return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), 4)]


def progress_colours(s, main, places):
    """The colours the progress view shows while the backup runs and the directory layout
    never does, read from the screen while it runs (its map cells and legend): every colour
    that is neither grey, black, white, nor the panes' and selection's own."""
    x0, y0 = s.origin(main)
    w, h = s.size(main)
    raw = read_frame_buffer(os.path.join(s.fbdir, "Xvfb_screen0"), (x0, y0, w, h))
    return set(rgb_pixels(raw))


def run(args):
    for tool in ("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xwininfo"):
        if not shutil.which(tool):
            log(tool, "is missing: skipped")
            return 77
    os.makedirs(args.out, exist_ok=True)
    for f in os.listdir(args.out):
        if f.endswith(".png"):
            os.remove(os.path.join(args.out, f))
    s = Session(args.out)
    try:
        s.start_display("2048x1536x24")
        s.start_window_manager()
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        places = layout_places(s, args.probe, ("backup", "select_next", "next0"), env)
        env["QT_SCALE_FACTOR"] = str(SCALE)
        env["XDG_CONFIG_HOME"] = os.path.join(args.out, "config")
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))
        welcome = s.wait_window(TOUR_LOAD_CAPTION, 60)
        time.sleep(0.5)
        # The tour window draws its own frame: its controls sit inside it.
        nx, ny = places["next0"]
        s.click(welcome, scaled((nx + FRAME, ny + FRAME + CAPTION)), "Next")
        page1 = s.wait_window(PAGE1, 60)
        main = s.wait_window(MAIN_CAPTION, 30)
        time.sleep(0.8)
        s.shot("page1")
        before = progress_colours(s, main, places)
        s.click(main, scaled(places["select_next"]), "the selection's next arrow")
        time.sleep(0.8)
        s.shot("d-selected")
        s.click(main, scaled(places["backup"]), "Backup")
        s.wait_gone(page1, 30)
        # The progress view's own colours, looked at while the backup runs.
        during = set()
        deadline = time.time() + 120
        page2 = None
        while time.time() < deadline and page2 is None:
            during |= progress_colours(s, main, places)
            found = s.windows(TOUR_LOAD_CAPTION)
            page2 = found[0] if found else None
            time.sleep(0.2)
        if page2 is None:
            raise Failure("no tour page 2 after the backup")
        time.sleep(1.0)
        s.shot("after-backup")
        own = during - before
        log("colours of the progress view", sorted(own))
        if not own:
            raise Failure("the progress view showed no colour of its own")
        # Everywhere in the main window but where the tour window lies.
        mx, my = s.origin(main)
        mw, mh = s.size(main)
        tx, ty = s.origin(page2)
        tw, th = s.size(page2)
        raw = read_frame_buffer(os.path.join(s.fbdir, "Xvfb_screen0"), (mx, my, mw, mh))
        left = {}
        for i, p in enumerate(rgb_pixels(raw)):
            if p not in own:
                continue
            x, y = mx + i % mw, my + i // mw
            if tx - 20 <= x < tx + tw + 20 and ty - 60 <= y < ty + th + 20:
                continue
            left.setdefault(p, []).append((x, y))
        if left:
            where = {p: (len(v), v[0], v[-1]) for p, v in left.items()}
            raise Failure("pieces of the progress view are left after the backup: %s" % where)
        log("nothing of the progress view is left after the backup")
        return 0
    except Failure as e:
        log("FAILED:", e)
        try:
            s.shot("failure")
        except Exception:
            pass
        return 1
    finally:
        s.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--disk", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    if not os.path.exists(args.disk):
        log("no demo disk at", args.disk, ": skipped")
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
