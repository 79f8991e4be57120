"""Whether a program answers the window manager, measured as a desktop measures it: every
100 ms a _NET_WM_PING goes to each window the window manager lists (_NET_CLIENT_LIST), from
an X connection of our own, and each answer (the client sends the ping back to the root
window) is timed. A desktop offers to kill a program whose windows stop answering.

Also a plain window of our own laid over a region for a while and taken away again, so that
what it covered has to be drawn anew (an exposure, as a window moved away gives).
"""
import ctypes
import threading
import time

from x11session import Failure, XEvent

CLIENT_MESSAGE = 33
# Clients send their answer to the root window for those that select its structure or its
# substructure (the toolkits differ in which they name).
ROOT_EVENTS = (1 << 17) | (1 << 19)
XA_WINDOW = 33
# Our pings' timestamps, apart from the window manager's own.
FIRST_STAMP = 0x40000000


def _xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
        ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_void_p)]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                            ctypes.c_void_p]
    return x11


# A window that goes away between our listing and our ping gives an X error: ignored, where
# Xlib's default handler would end the process.
_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ERROR_HANDLER_TYPE(lambda display, error: 0)


def _open(x11, display_name):
    x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER_TYPE]
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XSetErrorHandler(_ignore_errors)
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise Failure("cannot open display " + display_name)
    return dpy


class Pinger:
    """Pings every listed window every `period` seconds on a thread of its own."""

    def __init__(self, display_name, period=0.1):
        self.x11 = _xlib()
        self.dpy = _open(self.x11, display_name)
        self.root = self.x11.XDefaultRootWindow(self.dpy)
        atom = lambda name: self.x11.XInternAtom(self.dpy, name, 0)
        self.protocols = atom(b"WM_PROTOCOLS")
        self.ping = atom(b"_NET_WM_PING")
        self.client_list = atom(b"_NET_CLIENT_LIST")
        self.x11.XSelectInput(self.dpy, self.root, ROOT_EVENTS)
        self.x11.XSync(self.dpy, 0)
        self.period = period
        self.lock = threading.Lock()
        self.sent = {}  # stamp: (window, time sent, time answered or None)
        self.listed = set()  # the windows of the last listing
        self.stamp = FIRST_STAMP
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)

    @staticmethod
    def now():
        return time.monotonic()

    def start(self):
        self.thread.start()

    def stop(self):
        self.stopping = True
        self.thread.join(5)
        self.x11.XCloseDisplay(self.dpy)

    def _windows(self):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        prop = ctypes.c_void_p()
        if self.x11.XGetWindowProperty(self.dpy, self.root, self.client_list, 0, 1024, 0, XA_WINDOW,
                                       ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                       ctypes.byref(after), ctypes.byref(prop)) != 0 or not prop:
            return []
        ids = ctypes.cast(prop, ctypes.POINTER(ctypes.c_ulong))
        windows = [ids[i] for i in range(count.value)]
        self.x11.XFree(prop)
        return windows

    def _send(self, window, stamp):
        ev = XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = window
        ev.xclient.message_type = self.protocols
        ev.xclient.format = 32
        ev.xclient.data[0] = self.ping
        ev.xclient.data[1] = stamp
        ev.xclient.data[2] = window
        self.x11.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))

    def _run(self):
        ev = XEvent()
        next_round = self.now()
        while not self.stopping:
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, ctypes.byref(ev))
                c = ev.xclient
                if c.type == CLIENT_MESSAGE and c.message_type == self.protocols and c.data[0] == self.ping:
                    stamp = c.data[1] & 0xFFFFFFFF
                    with self.lock:
                        if stamp in self.sent and self.sent[stamp][2] is None:
                            w, t, _ = self.sent[stamp]
                            self.sent[stamp] = (w, t, self.now())
            if self.now() >= next_round:
                windows = self._windows()
                with self.lock:
                    self.listed = set(windows)
                    for w in windows:
                        self.stamp += 1
                        self.sent[self.stamp] = (w, self.now(), None)
                        self._send(w, self.stamp)
                self.x11.XFlush(self.dpy)
                next_round += self.period
            time.sleep(0.005)

    def worst(self, since, until=None):
        """The longest wait for an answer among the pings sent from `since` to `until` (now
        when None), in seconds, and how many were sent. A ping still unanswered counts with its
        time until now, unless its window is gone from the list (a window that closed)."""
        now = self.now()
        until = now if until is None else until
        longest, count = 0.0, 0
        with self.lock:
            for w, sent, answered in self.sent.values():
                if not since <= sent < until:
                    continue
                if answered is None and w not in self.listed:
                    continue
                count += 1
                longest = max(longest, (answered if answered is not None else now) - sent)
        return longest, count


def cover(display_name, rect, seconds):
    """A plain black window of our own over `rect` (x, y, w, h) of the screen for `seconds`,
    then taken away: what it covered is exposed and has to be drawn again."""
    x11 = _xlib()
    dpy = _open(x11, display_name)
    root = x11.XDefaultRootWindow(dpy)
    x, y, w, h = rect
    win = x11.XCreateSimpleWindow(dpy, root, x, y, max(1, w), max(1, h), 0, 0, 0)

    # Placed where asked, above everything, without the window manager's frame.
    class Attributes(ctypes.Structure):
        _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                    ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                    ("cursor", ctypes.c_ulong)]

    attrs = Attributes()
    attrs.override_redirect = 1
    x11.XChangeWindowAttributes(dpy, win, 1 << 9, ctypes.byref(attrs))  # CWOverrideRedirect
    x11.XMapRaised(dpy, win)
    x11.XSync(dpy, 0)
    time.sleep(seconds)
    x11.XDestroyWindow(dpy, win)
    x11.XSync(dpy, 0)
    x11.XCloseDisplay(dpy)
