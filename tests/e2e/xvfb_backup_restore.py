#!/usr/bin/env python3
"""The backup from tour page 1 to page 2, the restore from page 3 to page 4, the files backup
to page 5, the scheduler dialog from the Automatic menu to page 6 and the automatic backup
demonstration to page 7, driven with real input on a virtual X display: the program runs on the demo disk under Xvfb, its windows
are found by their captions with xdotool and pressed with real pointer clicks at the places
the program's own layout gives its controls (the layout probe prints them). Without a window
manager there is no title bar: a message without buttons is closed as a window manager's
close button would close it, by the WM_DELETE_WINDOW request.

Each step waits a bounded time and leaves a screenshot (from Xvfb's frame buffer) in the
output folder. The demonstration waits for the real due minute (under a minute and a half):
the only wait of the tests for a real minute. Exit status 0 on success, 77 when a tool is
missing (skipped), 1 on failure.

  xvfb_backup_restore.py --program vexatour --probe layout_probe --disk demo.img --out DIR
"""
import argparse
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
MESSAGE_CAPTION = "Important message"
SCHEDULER_CAPTION = "Automatic backup"
DEMO_CAPTION = "Automatic Backup Demonstration"
SCHEDULED_CAPTION = "Scheduled Backup"
PAGE_CAPTIONS = {
    1: "Initial Verify and Backup",
    2: TOUR_LOAD_CAPTION,
    3: "Restoring Disks and Partitions",
    4: "Maintaining a frequent Backup schedule",
    5: "Automatically backing up partitions",
    6: "Automatically backing up partitions",
    7: "Understanding the Directory Panes",
}
TOUR_MESSAGE_CAPTION = "Manual Backup Demonstration"


class Failure(Exception):
    pass


def log(*a):
    print("xvfb-e2e:", *a, flush=True)


# ---- screenshots: Xvfb keeps its screen as an XWD image in -fbdir ----------------------------

def xwd_to_png(xwd_path, png_path):
    with open(xwd_path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _fmt, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise Failure("unexpected frame buffer of %d bits a pixel" % bits_per_pixel)
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        pixels = struct.unpack(order + "%dI" % width, line)
        row = bytearray(b"\x00")
        for p in pixels:
            row += bytes(((p >> rs) & 255, (p >> gs) & 255, (p >> bs) & 255))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    with open(png_path, "wb") as f:
        f.write(png)


# ---- the close request a window manager sends ------------------------------------------------

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_close_request(display_name, window):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise Failure("cannot open display " + display_name)
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


# ---- the session -------------------------------------------------------------------------------

class Session:
    def __init__(self, out):
        self.out = out
        self.display = None
        self.xvfb = None
        self.program = None
        self.shots = 0
        self.fbdir = os.path.join(out, "framebuffer")

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.pop("QT_QPA_PLATFORM", None)
        e["QT_QPA_PLATFORM"] = "xcb"
        return e

    def start_display(self):
        os.makedirs(self.fbdir, exist_ok=True)
        for n in range(91, 200):
            if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
                continue
            self.display = ":%d" % n
            self.xvfb = subprocess.Popen(
                ["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-fbdir", self.fbdir], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 10
            while time.time() < deadline:
                if self.xvfb.poll() is not None:
                    break
                if subprocess.run(["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    log("Xvfb on", self.display)
                    return
                time.sleep(0.1)
            self.stop_display()
        raise Failure("no free display for Xvfb")

    def stop_display(self):
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        self.xvfb = None

    def xdotool(self, *args):
        r = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=20)
        return r.stdout.strip() if r.returncode == 0 else ""

    def shot(self, name):
        self.shots += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
        xwd_to_png(os.path.join(self.fbdir, "Xvfb_screen0"), path)
        log("screenshot", path)

    def windows(self, caption):
        """The visible windows whose caption is exactly `caption`, newest last."""
        found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % caption)
        return [int(w) for w in found.split()] if found else []

    def caption_of(self, window):
        return self.xdotool("getwindowname", str(window))

    def wait_window(self, caption, seconds=30, other_than=()):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.program and self.program.poll() is not None:
                raise Failure("the program ended while waiting for '%s'" % caption)
            ws = [w for w in self.windows(caption) if w not in other_than]
            if ws:
                time.sleep(0.3)  # its activation draws it
                return ws[-1]
            time.sleep(0.1)
        raise Failure("no window '%s' within %d s" % (caption, seconds))

    def wait_gone(self, window, seconds=60):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if window not in [int(w) for w in self.xdotool("search", "--onlyvisible", "--name", ".").split() or []]:
                return
            time.sleep(0.1)
        raise Failure("window %d still up after %d s" % (window, seconds))

    def origin(self, window):
        geo = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def click(self, window, at, what):
        x0, y0 = self.origin(window)
        x, y = x0 + at[0], y0 + at[1]
        log("click", what, "at", x, y)
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.1)
        self.xdotool("click", "1")

    def page_window(self, page, seconds=60, shots_of=None, other_than=()):
        """The tour window at `page`; meanwhile, with `shots_of`, a screenshot every 0.25 s
        (at most eight) of the operation that runs until it comes."""
        deadline = time.time() + seconds
        taken = 0
        while shots_of and taken < 8 and time.time() < deadline:
            if [w for w in self.windows(PAGE_CAPTIONS[page]) if w not in other_than]:
                break
            taken += 1
            self.shot("%s-%d" % (shots_of, taken))
            time.sleep(0.25)
        return self.wait_window(PAGE_CAPTIONS[page], max(1, deadline - time.time()), other_than)

    def stop(self):
        if self.program and self.program.poll() is None:
            self.program.terminate()
            try:
                self.program.wait(5)
            except subprocess.TimeoutExpired:
                self.program.kill()
        self.stop_display()


def probe(session, path):
    r = subprocess.run([path], env=session.env(), capture_output=True, text=True, timeout=60)
    places = {}
    for line in r.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3:
            places[fields[0]] = (int(fields[1]), int(fields[2]))
    for need in ("next0", "next2", "next6", "backup", "restore", "yes", "files_backup",
                 "automatic_menu", "automatic_select", "set"):
        if need not in places:
            raise Failure("the layout probe gave no place for " + need + ": " + r.stdout + r.stderr)
    log("places", places)
    return places


def run(args):
    for tool in ("Xvfb", "xdotool", "xdpyinfo"):
        if not shutil.which(tool):
            log(tool, "is missing: skipped")
            return 77
    os.makedirs(args.out, exist_ok=True)
    for f in os.listdir(args.out):
        if f.endswith(".png"):
            os.remove(os.path.join(args.out, f))
    s = Session(args.out)
    try:
        s.start_display()
        places = probe(s, args.probe)
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        env["XDG_CONFIG_HOME"] = os.path.join(args.out, "config")
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))

        welcome = s.wait_window(TOUR_LOAD_CAPTION)
        s.shot("welcome")
        s.click(welcome, places["next0"], "Next")

        page1 = s.page_window(1)
        main = s.wait_window(MAIN_CAPTION)
        s.shot("page1")
        s.click(main, places["backup"], "Backup")
        # The tour window goes while the backup runs, and comes back at page 2 in a new window.
        s.wait_gone(page1, 30)
        page2 = s.page_window(2, 120, shots_of="backup")
        s.shot("page2")
        s.click(page2, places["next2"], "Next")

        page3 = s.page_window(3)
        s.shot("page3")
        s.click(main, places["restore"], "Restore")
        notice = s.wait_window(MESSAGE_CAPTION)
        s.shot("restore-notice")
        log("close request to the notice")
        send_close_request(s.display, notice)
        s.wait_gone(notice, 20)
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        s.shot("restore-question")
        s.click(question, places["yes"], "Yes")
        s.wait_gone(question, 20)
        s.wait_gone(page3, 30)
        page4 = s.page_window(4, 120, shots_of="restore")
        s.shot("page4")

        # Files Backup: the message window comes up and stays while the search runs and its
        # report is up; the report (no buttons) is closed by the close request.
        s.click(main, places["files_backup"], "Files Backup")
        s.wait_gone(page4, 30)
        report = s.wait_window(MESSAGE_CAPTION, 60)
        if not s.windows(TOUR_MESSAGE_CAPTION):
            raise Failure("no '%s' window under the report" % TOUR_MESSAGE_CAPTION)
        s.shot("files-backup-report")
        log("close request to the report")
        send_close_request(s.display, report)
        s.wait_gone(report, 20)
        page5 = s.page_window(5, 60)
        if s.windows(TOUR_MESSAGE_CAPTION):
            raise Failure("the '%s' window is still up at page 5" % TOUR_MESSAGE_CAPTION)
        s.shot("page5")
        log("the tour is at page 5 (window %d)" % page5)
        s.click(main, places["automatic_menu"], "Automatic")
        time.sleep(0.5)
        s.shot("automatic-menu")
        s.click(main, places["automatic_select"], "Select")
        scheduler = s.wait_window(SCHEDULER_CAPTION, 20)
        s.shot("scheduler")
        s.click(scheduler, places["set"], "Set")
        s.wait_gone(scheduler, 20)
        page6 = s.page_window(6, 30, other_than=(page5,))
        s.shot("page6")
        s.click(page6, places["next6"], "Next")
        waiting = s.wait_window(DEMO_CAPTION, 20)
        s.shot("demo-waiting")
        # The first tick puts the next backup's time up as the minimized main window's caption.
        deadline = time.time() + 10
        while not s.caption_of(main).startswith("VexaCopy - ") and time.time() < deadline:
            time.sleep(0.2)
        caption = s.caption_of(main)
        if not caption.startswith("VexaCopy - ") or not caption.endswith("m"):
            raise Failure("the minimized main window's caption is '%s'" % caption)
        log("minimized caption:", caption)
        # The real due minute: the scheduled backup, then the final message in a new window.
        final = s.wait_window(DEMO_CAPTION, 90, other_than=(waiting,))
        if s.caption_of(main) != SCHEDULED_CAPTION:
            raise Failure("the main window's caption after the scheduled backup is '%s'" % s.caption_of(main))
        s.shot("demo-final")
        log("close request to the final message")
        send_close_request(s.display, final)
        s.wait_gone(final, 20)
        page7 = s.page_window(7, 30)
        time.sleep(0.5)
        s.shot("page7")
        if s.caption_of(main) != MAIN_CAPTION:
            raise Failure("the main window's caption on page 7 is '%s'" % s.caption_of(main))
        log("the tour is at page 7 (window %d)" % page7)
        if s.program.poll() is not None:
            raise Failure("the program ended")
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
