"""What the end-to-end drivers share: a virtual X display (Xvfb, optionally with the openbox
window manager), the program's windows found by their captions (xdotool), real pointer
clicks, the close requests a window manager sends, the window manager's own view of a window
(xprop), and screenshots from Xvfb's frame buffer.
"""
import argparse
import ctypes
import os
import shutil
import struct
import subprocess
import time
import zlib


class Failure(Exception):
    pass


def log(*a):
    print("xvfb-e2e:", *a, flush=True)


# ---- what every driver does around its walk ---------------------------------------------------

def driver_arguments(probe=True):
    """The options every driver takes: the program, the layout probe, the demo disk and the
    folder for its screenshots; a driver adds its own."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    if probe:
        ap.add_argument("--probe", required=True)
    ap.add_argument("--disk", required=True)
    ap.add_argument("--out", required=True)
    return ap


def demo_disk_missing(args):
    """True, said once, when there is no demo disk to walk (the driver is then skipped)."""
    if os.path.exists(args.disk):
        return False
    log("no demo disk at", args.disk, ": skipped")
    return True


def tools_missing(*tools):
    """True, said once, when one of `tools` is not on PATH (the driver is then skipped)."""
    for tool in tools:
        if not shutil.which(tool):
            log(tool, "is missing: skipped")
            return True
    return False


def clear_shots(out):
    """The folder for the screenshots, made if need be, without the last run's pictures."""
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        if f.endswith(".png"):
            os.remove(os.path.join(out, f))


def empty_folder(path):
    """`path` made anew and empty (the program's configuration folder of one run)."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def failed(s, e):
    """A walk's failure: said, the screen kept as failure.png where it can be; exit status 1."""
    log("FAILED:", e)
    try:
        s.shot("failure")
    except Exception:
        pass
    return 1


# ---- places and pixels ------------------------------------------------------------------------

def px(twips):
    return twips // 15


def centre(left, top, width, height, below=0):
    """The centre of a control placed in twips, in its window's pixels."""
    return (px(left + width // 2), px(top + height // 2) + below)


def rgb_pixels(raw):
    """(r, g, b) of the frame buffer's 32-bit pixels (blue, green, red, pad)."""
    return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), 4)]


# ---- screenshots: Xvfb keeps its screen as an XWD image in -fbdir ----------------------------

def read_frame_buffer(xwd_path, rect):
    """The raw pixels of rect (x, y, w, h) of Xvfb's screen, row by row."""
    with open(xwd_path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bytes_per_line, ncolors = fields[12], fields[19]
    start = header_size + ncolors * 12
    x, y, w, h = rect
    x, y = max(0, x), max(0, y)
    w, h = min(w, width - x), min(h, height - y)
    return b"".join(data[start + r * bytes_per_line + x * 4:start + r * bytes_per_line + (x + w) * 4]
                    for r in range(y, y + h))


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


def layout_places(session, probe, needs, env=None):
    """The places of the controls, as the program's own layout gives them: the layout probe
    prints one "name x y" line a place."""
    r = subprocess.run([probe], env=env or session.env(), capture_output=True, text=True,
                       timeout=60)
    places = {}
    for line in r.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3:
            places[fields[0]] = (int(fields[1]), int(fields[2]))
    for need in needs:
        if need not in places:
            raise Failure("the layout probe gave no place for " + need + ": " + r.stdout + r.stderr)
    return places


def away_from_a_minute_turn(margin=8):
    """Waits, when a minute turns within `margin` seconds, until just after it: a step that
    schedules for the next minute then has that much time before it falls due."""
    left = 60 - time.time() % 60
    if left < margin:
        log("waiting %.1f s for the minute to turn" % (left + 0.5))
        time.sleep(left + 0.5)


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
        self.wm = None
        self.fbdir = os.path.join(out, "framebuffer")

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.pop("QT_QPA_PLATFORM", None)
        e["QT_QPA_PLATFORM"] = "xcb"
        return e

    def start_display(self, screen="1024x768x24"):
        """Xvfb on a display it picks itself (-displayfd): drivers running side by side never
        share one."""
        os.makedirs(self.fbdir, exist_ok=True)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-fbdir", self.fbdir], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.time() + 15
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop_display()
            raise Failure("Xvfb did not start")
        self.display = ":" + number.strip().decode()
        while time.time() < deadline:
            if subprocess.run(["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                log("Xvfb on", self.display)
                return
            time.sleep(0.1)
        self.stop_display()
        raise Failure("Xvfb on %s does not answer" % self.display)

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

    def windows_any(self):
        found = self.xdotool("search", "--onlyvisible", "--name", ".")
        return [int(w) for w in found.split()] if found else []

    def wait_until(self, test, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                return True
            time.sleep(0.1)
        return test()

    def wait_caption_matching(self, pattern, seconds):
        """A window whose caption matches the extended regular expression (xdotool's)."""
        return self.wait_until(lambda: bool(self.xdotool("search", "--name", pattern)), seconds)

    def size(self, window):
        geo = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def double_click(self, window, at, what):
        x0, y0 = self.origin(window)
        x, y = x0 + at[0], y0 + at[1]
        log("double-click", what, "at", x, y)
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.1)
        self.xdotool("click", "--repeat", "2", "--delay", "80", "1")

    def origin(self, window):
        """The window's top left on the screen. xwininfo's absolute position is right under a
        reparenting window manager too (xdotool's adds the frame's offset once more)."""
        r = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(), capture_output=True,
                           text=True, timeout=20)
        values = {}
        for line in r.stdout.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                values[k.strip()] = v.strip()
        if "Absolute upper-left X" not in values:
            raise Failure("no geometry for window %d" % window)
        return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])

    def click(self, window, at, what):
        x0, y0 = self.origin(window)
        x, y = x0 + at[0], y0 + at[1]
        log("click", what, "at", x, y)
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.1)
        self.xdotool("click", "1")

    def wait_with_shots(self, caption, seconds=60, shots_of=None, other_than=()):
        """The window `caption`; meanwhile, with `shots_of`, a screenshot every 0.25 s (at
        most eight) of the operation that runs until it comes."""
        deadline = time.time() + seconds
        taken = 0
        while shots_of and taken < 8 and time.time() < deadline:
            if [w for w in self.windows(caption) if w not in other_than]:
                break
            taken += 1
            self.shot("%s-%d" % (shots_of, taken))
            time.sleep(0.25)
        return self.wait_window(caption, max(1, deadline - time.time()), other_than)

    # ---- with a window manager ----------------------------------------------------------

    def start_window_manager(self):
        """openbox on the display, with its default configuration; returns once it manages
        windows (it answers as the EWMH window manager)."""
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline:
            r = subprocess.run(["wmctrl", "-m"], env=self.env(), capture_output=True, text=True)
            if r.returncode == 0 and "Openbox" in r.stdout:
                log("window manager: openbox")
                return
            time.sleep(0.1)
        raise Failure("openbox did not start")

    def xprop(self, window, name):
        """The property's value as xprop prints it after '=' (or ':'), '' when unset."""
        target = ["-root"] if window is None else ["-id", str(window)]
        r = subprocess.run(["xprop", *target, name], env=self.env(), capture_output=True, text=True,
                           timeout=20)
        out = r.stdout.strip()
        if "not found" in out or "no such atom" in out or not out:
            return ""
        for sep in (" = ", ":"):
            if sep in out:
                return out.split(sep, 1)[1].strip()
        return out

    def atoms(self, window, name):
        v = self.xprop(window, name)
        return [a.strip() for a in v.split(",")] if v else []

    def decorations(self, window):
        """The window manager's view of a window: allowed actions, state, Motif hints, type,
        transient-for."""
        short = lambda xs, head: [x.replace(head, "") for x in xs]
        return {
            "actions": short(self.atoms(window, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_"),
            "state": short(self.atoms(window, "_NET_WM_STATE"), "_NET_WM_STATE_"),
            "motif": self.xprop(window, "_MOTIF_WM_HINTS"),
            "type": short(self.atoms(window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_"),
            "transient_for": self.xprop(window, "WM_TRANSIENT_FOR").replace("window id # ", ""),
        }

    def wm_close(self, window):
        """A close request through the window manager (_NET_CLOSE_WINDOW), as its close
        button or the window menu's Close sends it."""
        log("close request through the window manager to", window)
        subprocess.run(["wmctrl", "-i", "-c", "0x%x" % window], env=self.env(), timeout=20)

    def stacking(self):
        """The managed windows bottom to top."""
        v = self.xprop(None, "_NET_CLIENT_LIST_STACKING")
        return [int(x.strip(), 16) for x in v.replace("window id #", "").split(",") if x.strip()]

    def pixels(self, window, rect):
        """The screen's pixels of `rect` (x, y, w, h in the window's own pixels), as bytes."""
        x0, y0 = self.origin(window)
        return read_frame_buffer(os.path.join(self.fbdir, "Xvfb_screen0"),
                                 (x0 + rect[0], y0 + rect[1], rect[2], rect[3]))

    def stop(self):
        for p in (self.program, self.wm):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.stop_display()


