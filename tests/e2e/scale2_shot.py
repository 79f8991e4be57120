#!/usr/bin/env python3
"""The welcome page on a high-resolution screen (QT_SCALE_FACTOR=2 on a 2048 x 1536 virtual
display): the screenshot is kept as scale2-welcome.png, and the text area must be drawn twice
as wide as its design (6675 twips = 445 pixels, so 890), with its text in two colours only:
drawn at the screen's resolution, not a blurred enlargement.

  scale2_shot.py --program vexatour --out DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

LIGHT_YELLOW = (255, 255, 192)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    if parts[0] != b"P6":
        raise SystemExit("not a binary PPM: %r" % parts[0])
    w, h, maxval, pixels = int(parts[1]), int(parts[2]), int(parts[3]), parts[4]
    assert maxval == 255
    return w, h, pixels


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    if not shutil.which("xvfb-run"):
        print("scale2: no xvfb-run: skipped")
        return 77
    os.makedirs(args.out, exist_ok=True)
    ppm = os.path.join(args.out, "scale2-welcome.ppm")
    if os.path.exists(ppm):
        os.remove(ppm)
    # A disk never partitioned: the welcome page comes first, with no message about the disk
    # (the screenshot is taken before it would be read).
    blank = os.path.join(args.out, "scale2-blank.img")
    with open(blank, "wb") as f:
        f.truncate(1 << 20)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="2", VEXATOUR_SCREENSHOT=ppm,
               VEXATOUR_DRIVES=blank, XDG_CONFIG_HOME=os.path.join(args.out, "config"))
    subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 2048x1536x24", args.program], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if not os.path.exists(ppm):
        print("scale2: no screenshot was written")
        return 1
    w, h, px = read_ppm(ppm)

    def at(x, y):
        i = (y * w + x) * 3
        return tuple(px[i:i + 3])

    # The widest run of the text area's colour, and where it is.
    longest, where = 0, None
    for y in range(0, h, 4):
        run = 0
        for x in range(w):
            if at(x, y) == LIGHT_YELLOW:
                run += 1
                if run > longest:
                    longest, where = run, (x - run + 1, x, y)
            else:
                run = 0
    print("scale2: screen %dx%d, widest light-yellow run %d px" % (w, h, longest))
    if longest < 2 * 445 - 10:
        print("scale2: the text area is not drawn at twice its design width")
        return 1
    # Inside the text area: its colour and the text's black only (no blurred greys), both.
    x0, x1, y = where
    top = y
    while top > 0 and at(x0, top - 1) == LIGHT_YELLOW:
        top -= 1
    colours = set()
    for yy in range(top, min(h, top + 480)):
        if at(x0, yy) != LIGHT_YELLOW:
            break
        for xx in range(x0, x1 + 1):
            colours.add(at(xx, yy))
    if colours != {LIGHT_YELLOW, (0, 0, 0)}:
        print("scale2: the text area holds %d colours, not its own and the text's" % len(colours))
        return 1
    # An enlargement of a drawing made at half the size is all 2 x 2 blocks of one colour.
    def pairs(ox, oy):
        for yy in range(top + oy, top + 200, 2):
            for xx in range(x0 + ox, x1 - 1, 2):
                c = at(xx, yy)
                if at(xx + 1, yy) != c or at(xx, yy + 1) != c or at(xx + 1, yy + 1) != c:
                    return False
        return True
    if any(pairs(ox, oy) for ox in (0, 1) for oy in (0, 1)):
        print("scale2: the text is an enlargement of a half-size drawing")
        return 1
    print("scale2: the text is drawn crisp at twice the size (%s)" % ppm)
    return 0


if __name__ == "__main__":
    sys.exit(main())
