"""A Wayland session for the end-to-end drivers, as a GNOME user has one: GNOME's compositor
(mutter) run headless on a virtual monitor, with the X server it starts for X clients
(Xwayland) and its Wayland socket, on a session bus of its own. The X side is driven as the
X11 drivers drive Xvfb (xdotool, xprop, wmctrl); the pictures come from the windows
themselves (XGetImage of each top-level window, laid out in the compositor's stacking order),
since a rootless X server has no screen of its own.
"""
import ctypes
import glob
import os
import shutil
import signal
import struct
import subprocess
import time
import zlib

from x11session import Failure, Session, log


def write_png(path, width, height, bgrx):
    """Rows of 4-byte pixels (blue, green, red, pad) as an RGB PNG file."""
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    rows = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def wayland_plugin_missing():
    """True, said once, when Qt's Wayland platform plugin is not installed (qt6-wayland)."""
    if glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        return False
    log("Qt's Wayland platform plugin (qt6-wayland) is missing: skipped")
    return True


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window that goes away between the listing and the picture is left out, not fatal.
_ignore_errors = ERROR_HANDLER(lambda display, event: 0)


class XPictures:
    """The pixels of the X server's windows, through Xlib."""
    IS_VIEWABLE = 2

    def __init__(self, display_name):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(XWindowAttributes)]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(_ignore_errors)
        self.x = x
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise Failure("cannot open the X display " + display_name)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def attributes(self, window):
        a = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(a)):
            return None
        return a

    def image(self, window, rect):
        """rect (x, y, w, h) of the window, as rows of 4-byte pixels (blue, green, red, pad);
        None when the window cannot be read."""
        x, y, w, h = rect
        img = self.x.XGetImage(self.display, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        self.x.XSync(self.display, 0)
        if not img:
            return None
        im = img.contents
        if im.bits_per_pixel != 32:
            raise Failure("a window picture of %d bits a pixel" % im.bits_per_pixel)
        row = im.bytes_per_line
        data = ctypes.string_at(im.data, row * h)
        self.x.XFree(im.data)
        self.x.XFree(img)
        return b"".join(data[r * row:r * row + w * 4] for r in range(h))

    def stacked(self):
        """The root's viewable children bottom to top, each with its place and size."""
        root = self.x.XDefaultRootWindow(self.display)
        r, p = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, root, ctypes.byref(r), ctypes.byref(p),
                                 ctypes.byref(kids), ctypes.byref(n)):
            return []
        windows = [kids[i] for i in range(n.value)]
        if n.value:
            self.x.XFree(kids)
        out = []
        for w in windows:
            a = self.attributes(w)
            if a and a.map_state == self.IS_VIEWABLE and a.width > 1 and a.height > 1:
                out.append((w, a.x, a.y, a.width, a.height))
        return out


class WaylandSession(Session):
    """The compositor in place of Xvfb; the X11 drivers' walks run on its X display."""
    SCREEN = (1024, 768)

    def __init__(self, out):
        super().__init__(out)
        self.compositor = None
        self.runtime = os.path.join(out, "runtime")
        self.wayland = "wayland-vexatour"
        self.xauthority = None
        self.pictures = None

    def env(self):
        """What a program of the session sees: the Wayland and X displays and no platform chosen
        for Qt, as on a desktop."""
        e = dict(os.environ)
        e.pop("QT_QPA_PLATFORM", None)
        e.update({"DISPLAY": self.display, "WAYLAND_DISPLAY": self.wayland,
                  "XDG_RUNTIME_DIR": self.runtime, "XDG_SESSION_TYPE": "wayland",
                  "XAUTHORITY": self.xauthority})
        return e

    def start_display(self, screen=None):
        shutil.rmtree(self.runtime, ignore_errors=True)
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"):
            env.pop(k, None)
        logfile = os.path.join(self.out, "compositor.log")
        # A process group of its own: the bus, the compositor and its X server end together.
        self.compositor = subprocess.Popen(
            ["dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor",
             "%dx%d" % self.SCREEN, "--wayland-display=" + self.wayland],
            env=env, stdout=open(logfile, "w"), stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.time() + 30
        while time.time() < deadline and self.display is None:
            if self.compositor.poll() is not None:
                raise Failure("the compositor ended: " + open(logfile).read()[-2000:])
            for line in open(logfile, errors="replace"):
                if "Using public X11 display" in line:
                    self.display = line.split("display", 1)[1].split(",")[0].strip()
            time.sleep(0.1)
        if self.display is None:
            raise Failure("the compositor started no X server: " + open(logfile).read()[-2000:])
        while time.time() < deadline:
            auth = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
            if auth:
                self.xauthority = auth[0]
                if subprocess.run(["xdpyinfo", "-display", self.display], env=self.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                    os.environ["XAUTHORITY"] = self.xauthority
                    self.pictures = XPictures(self.display)
                    log("mutter headless, Wayland", self.wayland, "and Xwayland on", self.display)
                    return
            time.sleep(0.1)
        raise Failure("Xwayland on %s does not answer" % self.display)

    def stop_display(self):
        if self.pictures:
            self.pictures.close()
            self.pictures = None
        if self.compositor and self.compositor.poll() is None:
            os.killpg(self.compositor.pid, signal.SIGTERM)
            try:
                self.compositor.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.compositor.pid, signal.SIGKILL)
        self.compositor = None

    def start_window_manager(self):
        """The compositor is the window manager of its X clients."""

    def shot(self, name):
        """What the compositor shows: each top-level window's picture at its place, bottom to
        top (the desktop behind them black)."""
        self.shots += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
        width, height = self.SCREEN
        screen = bytearray(width * height * 4)
        for w, x, y, ww, wh in self.pictures.stacked():
            raw = self.pictures.image(w, (0, 0, ww, wh))
            if raw is None:
                continue
            for r in range(wh):
                sy = y + r
                if sy < 0 or sy >= height:
                    continue
                left, right = max(0, x), min(width, x + ww)
                if left >= right:
                    continue
                src = raw[r * ww * 4 + (left - x) * 4:r * ww * 4 + (right - x) * 4]
                screen[(sy * width + left) * 4:(sy * width + right) * 4] = src
        write_png(path, width, height, bytes(screen))
        log("screenshot", path)

    def pixels(self, window, rect):
        raw = self.pictures.image(window, rect)
        if raw is None:
            raise Failure("no picture of window %d" % window)
        return raw
