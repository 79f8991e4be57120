"""A screen reader of the test's own: Orca with speech-dispatcher and espeak-ng, on a session bus
and an accessibility bus of their own, writing nothing outside the test's folder.

Everything lives under one folder: a private HOME and XDG folders (so the user's own Orca
settings, dconf and speech settings are never read or touched), a speech-dispatcher configuration
that speaks through espeak-ng into ALSA's null device, and an Orca preferences folder whose
orca-customizations.py makes Orca flush its debug log at every line. What Orca speaks is read
from that log ("SPEECH OUTPUT: '...'" lines, with Orca's own time stamps).

Orca is never started with --replace (that kills every Orca of the same user); when another
Orca of this user already runs, Orca would refuse to start, and the test is skipped instead.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import time

from x11session import Failure, empty_folder, log

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# "SPEECH OUTPUT: 'text'" and, after the quote, the voice it is spoken in.
SPEECH_LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d+) - SPEECH OUTPUT: '(.*)'(?: ?\{.*\}| voice=.*)?$", re.S)
EVENT_LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d+) - EVENT MANAGER: (\S+) for \[([^]|]*)\|? ?([^]]*)\] in \[application \| ([^]]*)\]")
SPEECHD_CONF = """# Speech for the tests only: espeak-ng into ALSA's null device, nothing played.
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "/etc/speech-dispatcher/modules/espeak-ng.conf"
DefaultModule espeak-ng
LogLevel 3
"""
# Loaded by Orca from its preferences folder: the debug log is written line by line, so that
# the test reads what was spoken as soon as it is spoken.
CUSTOMIZATIONS = """import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""


def reexec_in_own_bus():
    """pyatspi and Orca come with the system's Python; the reader needs a session bus of its
    own: run again under both when need be. Exits 77 (skipped) when a piece is missing."""
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            os.execv(system, [system] + sys.argv)
        log("pyatspi is missing: skipped")
        sys.exit(77)
    if not os.environ.get("VEXA_ORCA_SESSION"):
        if not shutil.which("dbus-run-session"):
            log("dbus-run-session is missing: skipped")
            sys.exit(77)
        os.environ["VEXA_ORCA_SESSION"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)


def reader_missing():
    """A reason to skip, said once, or None: Orca, speech-dispatcher, espeak-ng's module or the
    accessibility bus is missing, or another Orca of this user runs."""
    for tool in ("orca", "speech-dispatcher"):
        if not shutil.which(tool):
            return tool + " is missing (scripts/install-deps installs it)"
    if not os.path.exists("/usr/lib/speech-dispatcher-modules/sd_espeak-ng"):
        return "speech-dispatcher's espeak-ng module is missing (scripts/install-deps installs it)"
    if not os.path.exists(LAUNCHER):
        return LAUNCHER + " is missing"
    others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                            text=True).stdout.split()
    if others:
        return ("another Orca of this user runs (pid %s); it is left alone, and Orca does not "
                "start beside it" % ", ".join(others))
    return None


def stamp_to_time(h, m, s, frac, now=None):
    """Orca's time stamp (local time of day) as seconds since the epoch, on the day that puts
    it nearest to `now`."""
    now = now or time.time()
    today = datetime.datetime.fromtimestamp(now).replace(hour=int(h), minute=int(m), second=int(s),
                                                         microsecond=int(frac[:6].ljust(6, "0")))
    best = None
    for days in (-1, 0, 1):
        t = (today + datetime.timedelta(days=days)).timestamp()
        if best is None or abs(t - now) < abs(best - now):
            best = t
    return best


class Orca:
    def __init__(self, out, env):
        """`env`: the display's environment (DISPLAY and the session bus); the reader adds its
        private folders to it."""
        self.out = out
        self.home = empty_folder(os.path.join(out, "reader-home"))
        self.env = dict(env)
        for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        self.env["HOME"] = self.home
        # Settings in memory: nothing is written to a dconf database.
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.log_path = os.path.join(out, "orca-debug.log")
        if os.path.exists(self.log_path):
            os.remove(self.log_path)
        self.processes = []
        self._offset = 0
        self._entry = None
        self._pending = None
        self._speech = []
        self._events = []

    def app_env(self, env):
        """The program's environment: on the same buses, with its accessibility on."""
        e = dict(env)
        for k in ("HOME", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND"):
            e[k] = self.env[k]
        e["QT_ACCESSIBILITY"] = "1"
        e["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return e

    def _start(self, what, argv, env):
        logf = open(os.path.join(self.out, what + ".log"), "w")
        p = subprocess.Popen(argv, env=env, stdout=logf, stderr=subprocess.STDOUT)
        self.processes.append(p)
        return p

    def start(self, seconds=60):
        self._start("atspi-bus", [LAUNCHER, "--launch-immediately"], self.env)
        conf = os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(conf)
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speechd.sock")
        speechd_logs = empty_folder(os.path.join(self.out, "speechd-logs"))
        self._start("speech-dispatcher",
                    ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", conf,
                     "--communication-method", "unix_socket", "--socket-path", socket,
                     "--log-dir", speechd_logs], self.env)
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        if not self._wait(lambda: os.path.exists(socket), 20):
            raise Failure("speech-dispatcher made no socket at " + socket)
        prefs = os.path.join(self.env["XDG_DATA_HOME"], "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
            f.write(CUSTOMIZATIONS)
        self.orca = self._start("orca", ["orca", "--user-prefs", prefs, "--debug-file", self.log_path],
                                self.env)
        # Orca says it is on once it listens.
        if not self._wait(lambda: self.spoken_matching("Screen reader on"), seconds):
            raise Failure("Orca did not start within %d s (see orca.log)" % seconds)
        log("Orca is on")

    def _wait(self, test, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                return True
            if any(p.poll() is not None for p in self.processes):
                ended = [p.args[0] for p in self.processes if p.poll() is not None]
                raise Failure("%s ended early" % ", ".join(ended))
            time.sleep(0.1)
        return test()

    def _read(self):
        """Takes in what the log gained since the last read. Orca indents the further lines of
        a stamped entry by 18 blanks; an entry is parsed once its next one has begun."""
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self._offset)
                chunk = f.read()
        except FileNotFoundError:
            return
        end = chunk.rfind(b"\n") + 1
        self._offset += end
        for line in chunk[:end].decode("utf-8", "replace").splitlines():
            if line.startswith(" " * 18) and self._entry is not None:
                self._entry += "\n" + line[18:]
                continue
            self._parse(self._entry)
            self._entry = line
        # The last entry may go on in the next chunk, but it is what was last spoken: parse a
        # copy now.
        self._pending = self._entry

    def _parse(self, entry):
        if entry is None:
            return
        m = SPEECH_LINE.match(entry)
        if m:
            self._speech.append((stamp_to_time(*m.group(1, 2, 3, 4)), m.group(5)))
            return
        m = EVENT_LINE.match(entry)
        if m:
            self._events.append((stamp_to_time(*m.group(1, 2, 3, 4)), m.group(5), m.group(6).strip(),
                                 m.group(7).strip(), m.group(8).strip()))

    def spoken(self, since=0.0):
        """What Orca spoke since `since`: (time, text) in order."""
        self._read()
        out = [(t, text) for t, text in self._speech if t >= since]
        if self._pending:
            m = SPEECH_LINE.match(self._pending)
            if m:
                t = stamp_to_time(*m.group(1, 2, 3, 4))
                if t >= since:
                    out.append((t, m.group(5)))
        return out

    def spoken_matching(self, needle, since=0.0):
        return [(t, s) for t, s in self.spoken(since) if needle in s]

    def wait_spoken(self, needle, since, seconds):
        """The first utterance since `since` that holds `needle`, within `seconds`; None."""
        deadline = time.time() + seconds
        while True:
            found = self.spoken_matching(needle, since)
            if found:
                return found[0]
            if time.time() >= deadline:
                return None
            time.sleep(0.1)

    def events(self, since, until, app):
        """The accessibility events of `app` that Orca received between the two times:
        (time, type, role, name)."""
        self._read()
        return [(t, kind, role, name) for t, kind, role, name, a in self._events
                if a == app and since <= t <= until]

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(5)
