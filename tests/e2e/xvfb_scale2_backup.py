#!/usr/bin/env python3
"""The backup of D: on a high-resolution screen (QT_SCALE_FACTOR=2 on a 2048 x 1536 virtual
display, openbox managing the windows): the second partition is chosen with the selection
row's spin arrow on tour page 1, Backup runs its progress view over the directory panes, and
once the tour's page 2 is up the directory layout is back with nothing of the progress view
left: below the selection row and outside the tour windows, the main window's pixels are
those it showed before the backup (the same folder is listed).

  xvfb_scale2_backup.py --program vexatour --probe layout_probe --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import os
import subprocess
import sys
import time

from x11session import (Failure, Session, clear_shots, demo_disk_missing, driver_arguments, failed,
                        layout_places, log, read_frame_buffer, tools_missing)

SCALE = 2  # --scale 1 runs the same steps on an unscaled screen
TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
PAGE1 = "Initial Verify and Backup"
FRAME, CAPTION = 4, 19


def scaled(at):
    return (at[0] * SCALE, at[1] * SCALE)


def rgb_pixels(raw):
    return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), 4)]


def window_pixels(s, window):
    x0, y0 = s.origin(window)
    w, h = s.size(window)
    return (x0, y0, w, h), rgb_pixels(read_frame_buffer(os.path.join(s.fbdir, "Xvfb_screen0"),
                                                        (x0, y0, w, h)))


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl", "xwininfo"):
        return 77
    clear_shots(args.out)
    s = Session(args.out)
    try:
        s.start_display("%dx%dx24" % (1024 * SCALE, 768 * SCALE))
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
        _, shown_c = window_pixels(s, main)
        s.click(main, scaled(places["select_next"]), "the selection's next arrow")
        time.sleep(0.8)
        s.shot("d-selected")
        _, shown_d = window_pixels(s, main)
        # The selection row names the other partition now.
        mw = s.size(main)[0]
        row = slice((places["select_next"][1] - 8) * SCALE * mw, (places["select_next"][1] + 8) * SCALE * mw)
        if shown_c[row] == shown_d[row]:
            raise Failure("the selection's next arrow did not change the selected partition")
        tour_before = (*s.origin(page1), *s.size(page1))
        rect, before = window_pixels(s, main)
        s.click(main, scaled(places["backup"]), "Backup")
        s.wait_gone(page1, 30)
        page2 = s.wait_window(TOUR_LOAD_CAPTION, 120)
        time.sleep(1.0)
        s.shot("after-backup")
        tour_after = (*s.origin(page2), *s.size(page2))
        rect_after, after = window_pixels(s, main)
        if rect_after != rect:
            raise Failure("the main window moved or changed its size: %s, then %s" % (rect, rect_after))
        # The directory layout shows the same folder before and after: below the selection row,
        # outside both tour windows (with their frames), every pixel is as it was.
        mx, my, mw, mh = rect
        top = (places["select_next"][1] + 16) * SCALE

        def under_tour(x, y):
            return any(tx - 12 * SCALE <= x < tx + tw + 12 * SCALE and
                       ty - 30 * SCALE <= y < ty + th + 12 * SCALE
                       for tx, ty, tw, th in (tour_before, tour_after))

        changed = []
        for i, (p, q) in enumerate(zip(before, after)):
            if p == q or i // mw < top:
                continue
            x, y = mx + i % mw, my + i // mw
            if not under_tour(x, y):
                changed.append((x, y))
        if changed:
            xs = [x for x, _ in changed]
            ys = [y for _, y in changed]
            raise Failure("%d pixels of the directory layout differ after the backup, within %d,%d - %d,%d "
                          "(pieces of the progress view left)" % (len(changed), min(xs), min(ys), max(xs), max(ys)))
        log("the directory layout is back as it was: nothing of the progress view is left")
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        s.stop()


def main():
    ap = driver_arguments()
    ap.add_argument("--scale", type=int, default=2)
    args = ap.parse_args()
    global SCALE
    SCALE = args.scale
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
