#!/usr/bin/env python3
"""The tour through the accessibility bus (AT-SPI) that screen readers listen to, on a virtual
X display with openbox, a session bus of its own (dbus-run-session) and the accessibility bus
launched on it; the tour driven by keys (xdotool).

It checks what a reader finds and hears:
- every top-level window is a frame or a dialog named by its caption;
- every control it is shown has a name, nothing hidden is shown to it, and the directory
  panes and the partition list are lists whose items are their rows, one of them selected;
- the page text is a text object whose text interface gives the page's lines, a paragraph
  per block;
- each page change is told (the page text changes), also when the window stays open;
- a backup's progress bar is a progress bar whose value moves;
- a message without buttons has the keyboard when it comes (a focus event) and closes on
  Escape; a question names its buttons;
- no floods: a redraw tells a pane's change once, not once per row, and the clock boxes tell
  nothing while their text stays.

  atspi_tour.py --program vexatour --disk demo.img --out DIR

Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from x11session import (Failure, Session, demo_disk_missing, driver_arguments,  # noqa: E402
                        empty_folder, failed, log, tools_missing)

TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
PAGE1_CAPTION = "Initial Verify and Backup"
PAGE3_CAPTION = "Restoring Disks and Partitions"
PAGE4_CAPTION = "Maintaining a frequent Backup schedule"
MESSAGE_CAPTION = "Important message"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Roles that hold controls and need no name of their own.
CONTAINERS = {"filler", "panel", "application", "menu bar"}


def reexec_if_needed():
    """pyatspi comes with the system's Python and needs a session bus: run under both."""
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            os.execv(system, [system] + sys.argv)
        log("pyatspi is missing: skipped")
        sys.exit(77)
    if not os.environ.get("VEXA_ATSPI_SESSION"):
        if not shutil.which("dbus-run-session"):
            log("dbus-run-session is missing: skipped")
            sys.exit(77)
        os.environ["VEXA_ATSPI_SESSION"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)


class Reader:
    """What a screen reader sees of the program: its tree and the events it sends."""

    def __init__(self, s):
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.s = s
        self.events = []
        pyatspi.Registry.registerEventListener(
            self.heard, "object:text-changed", "focus:", "object:state-changed:focused",
            "object:property-change", "object:property-change:accessible-value",
            "object:property-change:accessible-name", "object:visible-data-changed",
            "object:state-changed:selected")

    def heard(self, e):
        # Only what the event carries: the program may be busy in an operation and cannot be
        # asked about the source now.
        self.events.append((time.time(), e.type, e.source, e.detail1, e.any_data))

    def pump(self, seconds=0.0):
        end = time.time() + seconds
        while True:
            while self.context.pending():
                self.context.iteration(False)
            if time.time() >= end:
                return
            time.sleep(0.02)

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for a in desktop:
            if a is not None and a.name == "vexatour":
                return a
        return None

    def window(self, caption, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.pump(0.1)
            a = self.app()
            if a is not None:
                for w in a:
                    if w is not None and w.name == caption and self.showing(w):
                        return w
        raise Failure("no window '%s' on the accessibility bus" % caption)

    def showing(self, o):
        return o.getState().contains(self.pyatspi.STATE_SHOWING)

    def descendants(self, o, into_menus=False):
        for c in o:
            if c is None:
                continue
            yield c
            if c.getRoleName() == "menu bar" and not into_menus:
                continue
            yield from self.descendants(c, into_menus)

    def find(self, o, role, name=None):
        for c in self.descendants(o):
            if c.getRoleName() == role and (name is None or c.name == name):
                return c
        return None

    def text_of(self, o):
        t = o.queryText()
        return t.getText(0, t.characterCount)


def role_of(o):
    """The object's role, '' for one that is gone (a window closed since)."""
    try:
        return o.getRoleName()
    except Exception:
        return ""


def parent_of(o):
    try:
        return o.parent
    except Exception:
        return None


def check_window(r, w, caption, kinds=("frame", "dialog")):
    role = w.getRoleName()
    if role not in kinds:
        raise Failure("the window '%s' is a %s, not a %s" % (caption, role, " or ".join(kinds)))
    unnamed, hidden = [], []
    for c in r.descendants(w):
        role = c.getRoleName()
        if not r.showing(c):
            hidden.append("%s '%s'" % (role, c.name))
        if role not in CONTAINERS and not c.name.strip():
            unnamed.append(role)
        if role in ("radio button", "push button", "check box", "label") and c.name != c.name.strip():
            unnamed.append("%s with blanks '%s'" % (role, c.name))
    if unnamed:
        raise Failure("controls without a proper name in '%s': %s" % (caption, ", ".join(unnamed)))
    if hidden:
        raise Failure("hidden controls shown to a reader in '%s': %s" % (caption, ", ".join(hidden)))
    log("window '%s' (%s): every control named, nothing hidden" % (caption, w.getRoleName()))


def check_list(r, lst, what, rows_at_least=1):
    items = [c for c in lst if c is not None and c.getRoleName() == "list item"]
    if len(items) < rows_at_least:
        raise Failure("%s holds %d items, not at least %d" % (what, len(items), rows_at_least))
    selected = [c.name for c in items if c.getState().contains(r.pyatspi.STATE_SELECTED)]
    if len(selected) != 1:
        raise Failure("%s has %d selected rows: %s" % (what, len(selected), selected))
    log("%s: %d rows, selected '%s'" % (what, len(items), selected[0]))
    return items, selected[0]


def page_told(r, since, text_object, first_words):
    """Whether a text change on the page's text object told the new page since `since`."""
    for t, kind, src, _d, data in r.events:
        if t < since or not kind.startswith("object:text-changed:insert"):
            continue
        if src == text_object and first_words in str(data):
            return True
    return False


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo", "openbox", "wmctrl"):
        return 77
    if not os.path.exists(LAUNCHER):
        log(LAUNCHER, "is missing: skipped")
        return 77
    os.makedirs(args.out, exist_ok=True)
    config = empty_folder(os.path.join(args.out, "config"))
    s = Session(args.out)
    launcher = None
    try:
        s.start_display()
        s.start_window_manager()
        env = s.env()
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = s.display
        time.sleep(1.0)
        r = Reader(s)
        env["VEXATOUR_DRIVES"] = args.disk
        env["XDG_CONFIG_HOME"] = config
        env["QT_ACCESSIBILITY"] = "1"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))

        welcome = r.window(TOUR_LOAD_CAPTION)
        check_window(r, welcome, TOUR_LOAD_CAPTION)
        text0 = r.find(welcome, "text")
        if text0 is None or not r.text_of(text0).startswith("Welcome to a tour"):
            raise Failure("the welcome page's text is not read through a text interface")
        s.xdotool("key", "Return")  # Next

        since = time.time()
        page1 = r.window(PAGE1_CAPTION)
        main = r.window(MAIN_CAPTION)
        r.pump(1.0)
        check_window(r, page1, PAGE1_CAPTION, kinds=("frame",))
        check_window(r, main, MAIN_CAPTION, kinds=("frame",))
        # The page's text, a paragraph per block.
        text1 = r.find(page1, "text")
        got = r.text_of(text1)
        want_start = ("When you initially install your backup disk it must be 'Verified' to "
                      "determine the location")
        if not got.startswith(want_start) or "\nTo continue the tour click on the 'Backup' button." not in got:
            raise Failure("page 1 reads %r" % got)
        log("page 1 reads in two paragraphs:", got.count("\n") + 1)
        if not page_told(r, since, text1, "When you initially install"):
            raise Failure("page 1 was not told when it was drawn")
        # The lists: the partition list and the two panes, rows named, one selected.
        check_list(r, r.find(main, "list", "Partition"), "the partition list")
        check_list(r, r.find(main, "list", "System directory"), "the system pane", 5)
        # The backup pane is grey and empty until the partition has a backup: no rows.
        backup_pane = r.find(main, "list", "Backup directory")
        if [c for c in backup_pane if c is not None and c.getRoleName() == "list item"]:
            raise Failure("the grey backup pane shows rows before the first backup")
        for name in ("Date", "Time"):
            if r.find(main, "text", name) is None:
                raise Failure("no box named '%s'" % name)

        # Backup by keys; meanwhile the progress bar's value moves.
        s.xdotool("key", "F6")
        time.sleep(0.5)
        before_backup = time.time()
        s.xdotool("key", "Return")
        page2 = r.window(TOUR_LOAD_CAPTION, 120)
        r.pump(1.0)
        after_backup = time.time()
        values = [src for t, kind, src, _d, _a in r.events
                  if before_backup <= t and kind == "object:property-change:accessible-value"]
        bars = set(v for v in values if role_of(v) == "progress bar")
        if not bars:
            kinds = sorted(set(kind for t, kind, _s, _d, _a in r.events if t >= before_backup))
            raise Failure("the backup's progress bar told no value (heard: %s)" % kinds)
        log("the progress bar told %d values" % len(values))
        # No floods: the lists' redraws (the panes after the backup, the partition list as
        # the backup ends) are told as a change of the list, not a name change per row. (A
        # status label that counts down tells each new count: one change per change.)
        per_source = {}
        for t, kind, src, _d, _a in r.events:
            if before_backup <= t <= after_backup and kind.startswith("object:property-change:accessible-"):
                if kind.endswith("value") or role_of(src) not in ("list", "list item"):
                    continue
                per_source[src] = per_source.get(src, 0) + 1
        flood = {"%s '%s'" % (role_of(k), k.name): n for k, n in per_source.items() if n > 2}
        if flood:
            raise Failure("name or description changes flood: %s" % flood)
        pane = r.find(main, "list", "System directory")
        check_list(r, backup_pane, "the backup pane after the backup", 5)

        # Page 2 to 3 in the same window: the new page is told there too.
        text2 = r.find(page2, "text")
        since = time.time()
        s.xdotool("key", "Return")  # Next
        page3 = r.window(PAGE3_CAPTION)
        r.pump(1.0)
        if r.find(page3, "text") != text2:
            raise Failure("page 3 came in another window; the test wants the window that stays")
        if not page_told(r, since, text2, "If your system disk crashed"):
            raise Failure("page 3 was not told in the window that stayed open")
        log("page 3 was told in the same window")

        # The clock: a quiet while tells nothing of the date box; the time box at most its
        # one change at a minute's turn.
        date_box, time_box = r.find(main, "text", "Date"), r.find(main, "text", "Time")
        quiet = time.time()
        r.pump(3.5)
        date_events = sum(1 for t, kind, src, _d, _a in r.events
                          if t >= quiet and src == date_box and kind.startswith("object:text-changed"))
        time_events = sum(1 for t, kind, src, _d, _a in r.events
                          if t >= quiet and src == time_box and kind.startswith("object:text-changed"))
        if date_events or time_events > 2:
            raise Failure("the clock boxes told %d and %d text changes in 3.5 s" % (date_events, time_events))
        log("the clock boxes told %d and %d text changes in 3.5 s" % (date_events, time_events))

        # Keys in the system pane: Tab reaches it, Down moves its selection, which is told
        # once for the pane and as the focus on the new row.
        s.xdotool("key", "F6")
        reached = False
        for _ in range(14):
            mark = time.time()
            s.xdotool("key", "Tab")
            r.pump(0.4)
            if any(t >= mark and kind == "focus:" and (src == pane or parent_of(src) == pane)
                   for t, kind, src, _d, _a in r.events):
                reached = True
                break
        if not reached:
            raise Failure("Tab does not reach the system pane")
        selected_before = check_list(r, pane, "the system pane before Down")[1]
        mark = time.time()
        s.xdotool("key", "Down")
        r.pump(1.0)
        # Told as the new row's selection and focus, a few events in all, not one per row,
        # and no row renamed.
        told = [(kind, src) for t, kind, src, _d, _a in r.events
                if t >= mark and (src == pane or parent_of(src) == pane)]
        log("the pane told:", [k for k, _ in told])
        if len(told) > 6:
            raise Failure("one move of the pane's selection sent %d events" % len(told))
        if any(k.startswith("object:property-change") for k, _ in told):
            raise Failure("a move of the selection renamed rows: %s" % [k for k, _ in told])
        if not any(k == "object:state-changed:selected" for k, _ in told):
            raise Failure("the new row's selection was not told")
        moved_to = check_list(r, pane, "the system pane after Down")[1]
        if moved_to == selected_before:
            raise Failure("Down did not move the pane's selection")
        focused_rows = [src.name for t, kind, src, _d, _a in r.events
                        if t >= mark and kind == "focus:" and parent_of(src) == pane]
        if moved_to not in focused_rows:
            raise Failure("the row Down moved to got no focus event: %s" % focused_rows)
        log("Down in the pane: %d events, the focus on '%s'" % (len(told), moved_to))

        # Restore by keys: its notice (no button) has the keyboard when it comes and closes on
        # Escape; its question names its buttons.
        s.xdotool("key", "F6")  # back to the tour window
        time.sleep(0.5)
        s.xdotool("key", "F6")  # the main window, Restore focused
        time.sleep(0.5)
        mark = time.time()
        s.xdotool("key", "Return")
        notice = r.window(MESSAGE_CAPTION)
        r.pump(1.0)
        check_window(r, notice, MESSAGE_CAPTION, kinds=("dialog",))
        if not any(t >= mark and kind == "focus:" and (src == notice or parent_of(parent_of(src)) == notice)
                   for t, kind, src, _d, _a in r.events):
            raise Failure("the restore's notice got no focus event when it came")
        s.xdotool("key", "Escape")
        if not s.wait_until(lambda: not r.showing(notice) if role_of(notice) else True, 10):
            raise Failure("Escape did not close the notice")
        question = None
        deadline = time.time() + 20
        while question is None and time.time() < deadline:
            w = r.window(MESSAGE_CAPTION, 20)
            if w != notice:
                question = w
        r.pump(0.5)
        check_window(r, question, MESSAGE_CAPTION, kinds=("dialog",))
        for button in ("Yes", "No"):
            if r.find(question, "push button", button) is None:
                raise Failure("the question has no button named '%s'" % button)
        s.xdotool("key", "Return")  # Yes
        page4 = r.window(PAGE4_CAPTION, 120)
        r.pump(0.5)
        check_window(r, page4, PAGE4_CAPTION, kinds=("frame",))
        s.xdotool("key", "Return")  # Exit Tour, focused on page 4
        if not s.wait_until(lambda: s.program.poll() is not None, 15):
            raise Failure("the program is still running after Exit Tour")
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        s.stop()
        if launcher and launcher.poll() is None:
            launcher.terminate()


def main():
    ap = driver_arguments(probe=False)
    args = ap.parse_args()
    if demo_disk_missing(args):
        return 77
    reexec_if_needed()
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
