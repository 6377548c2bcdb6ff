"""End-to-end test session: the real program on a private X display and D-Bus session.

A Session owns, in one temporary folder: an Xvfb display (a free number chosen by the
server) with openbox (or, given monitors, Xorg with the dummy driver showing those monitors), a private dbus-daemon with a fake notification server (more fake
services can be added with start_fake), private HOME and XDG folders, GSETTINGS_BACKEND=memory,
and a fake opener registered as the default for web addresses and folders. Helpers start
$KELVO_BIN, find windows by title, send keys and clicks, read the clipboard, notifications and
opened addresses, and take screenshots. KelvoTestCase gives each test a fresh Session.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
KELVO_BIN = os.environ.get("KELVO_BIN", os.path.join(HERE, "..", "..", "build", "kelvo"))
SOURCE_DIR = os.environ.get("KELVO_SOURCE_DIR", os.path.join(HERE, "..", ".."))
PYTHON = "/usr/bin/python3"

# What GTK needs from the system's data folders; everything else (installed applications in
# particular) stays out of the session so that only the fake opener can be chosen.
# glycin-loaders: newer gdk-pixbuf decodes images (Kelvo's icon among them) through the loaders it names.
SYSTEM_DATA = ["glib-2.0", "icons", "themes", "mime", "fonts", "X11", "glycin-loaders"]


def wait_until(predicate, timeout=15.0, interval=0.1, what="condition"):
    """Polls predicate until it returns something truthy; fails the test after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# Xorg with the dummy driver: one framebuffer whose outputs RandR (and so GDK) reports as
# separate monitors. Real input devices are left alone; xdotool's XTEST devices suffice.
XORG_CONF = """Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam {video_ram}
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
  EndSubSection
EndSection
"""


class Session:
    def __init__(self, bus=True, width=1280, height=800, hang_notifications=False, monitors=None,
                 notification_options=()):
        """monitors: (width, height) of each monitor, placed left to right with their tops at 0,
        on Xorg's dummy driver; None gives one Xvfb screen of width × height."""
        self.bus = bus
        self.monitors = []  # (x, y, width, height) of each monitor when monitors are asked for
        if monitors:
            x = 0
            for w, h in monitors:
                self.monitors.append((x, 0, w, h))
                x += w
            width, height = x, max(h for _w, h in monitors)
        self.width, self.height = width, height
        self.hang_notifications = hang_notifications
        # fake_notifications.py's --capabilities=... and --invoke=...
        self.notification_options = list(notification_options)
        self.root = tempfile.mkdtemp(prefix="kelvo-e2e-")
        self.processes = []  # (name, Popen) we started, stopped in reverse order
        self.kelvo = []  # Popen of every kelvo started
        self.started_hidden = False  # whether the last start had "--hidden"
        self.display = None
        self.env = {}

    # ----- setting up -------------------------------------------------------------------

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def start(self):
        try:
            self._make_folders()
            self._start_display()
            self._start_window_manager()
            if self.bus:
                self._start_bus()
                self.start_fake(os.path.join(HERE, "fake_notifications.py"), self.path("notifications.jsonl"),
                                *(["--hang"] if self.hang_notifications else []), *self.notification_options)
            self._register_opener()
        except BaseException:
            self.stop()
            raise
        return self

    def _make_folders(self):
        for name in ["home", "config", "data", "cache", "state", "tmp", "xdg-config-dirs", "share", "home/Pictures"]:
            os.makedirs(self.path(name), exist_ok=True)
        os.makedirs(self.path("runtime"), mode=0o700)
        for name in SYSTEM_DATA:
            if os.path.exists(os.path.join("/usr/share", name)):
                os.symlink(os.path.join("/usr/share", name), self.path("share", name))
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.path("home"),
            "USER": os.environ.get("USER", "root"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_STATE_HOME": self.path("state"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "XDG_DATA_DIRS": self.path("share"),
            "XDG_CONFIG_DIRS": self.path("xdg-config-dirs"),
            "TMPDIR": self.path("tmp"),
            "GSETTINGS_BACKEND": "memory",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "KELVO_TRACE": "1",
            # Without a bus, point at one that does not exist (an unset address would let
            # GLib start one of its own).
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.path("no-bus"),
        }

    def _spawn(self, name, argv, **kwargs):
        with open(self.path(f"{name}.log"), "ab") as log:
            process = subprocess.Popen(argv, env=self.env, stdout=kwargs.pop("stdout", log), stderr=log,
                                       stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        if self.monitors:
            config = self.path("xorg.conf")
            with open(config, "w") as f:
                f.write(XORG_CONF.format(width=self.width, height=self.height,
                                         video_ram=max(16384, self.width * self.height * 4 // 1024 + 8192)))
            # -sharevts and -keeptty: never take over or switch a virtual terminal.
            self._spawn("xorg", ["Xorg", "-config", config, "-logfile", self.path("xorg-server.log"),
                                 "-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset",
                                 "-sharevts", "-novtswitch", "-keeptty"], pass_fds=(write_fd,))
        else:
            self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
                        pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            server = "xorg" if self.monitors else "xvfb"
            raise RuntimeError(f"{server} did not start: " + self.log(server) + self.log("xorg-server"))
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        if self.monitors:
            self._set_up_monitors()

    def _set_up_monitors(self):
        """Lights one dummy output per monitor with a mode of exactly its size."""
        layout = ["xrandr"]
        for i, (x, y, w, h) in enumerate(self.monitors):
            mode, output = f"kelvo-{w}x{h}", f"DUMMY{i}"
            # Any timings do for the dummy driver: about 60 Hz within the configured ranges.
            clock = (w + 32) * (h + 4) * 60 / 1e6
            # Refused when two monitors share a size; the mode is there all the same.
            self.run(["xrandr", "--newmode", mode, f"{clock:.2f}", str(w), str(w + 8), str(w + 16), str(w + 32),
                      str(h), str(h + 1), str(h + 2), str(h + 4)], check=False)
            self.run(["xrandr", "--addmode", output, mode])
            layout += ["--output", output, "--mode", mode, "--pos", f"{x}x{y}"] + (["--primary"] if i == 0 else [])
        self.run(layout)

        def listed():
            lines = self.run(["xrandr", "--listmonitors"]).splitlines()[1:]
            found = [re.search(r"(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)", line) for line in lines]
            return [(int(m[3]), int(m[4]), int(m[1]), int(m[2])) for m in found if m] == self.monitors

        wait_until(listed, timeout=10, what=f"the monitors {self.monitors} in RandR")

    def _start_window_manager(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False),
                   what="openbox")

    def _start_bus(self):
        address = "unix:path=" + self.path("bus")
        config = self.path("session.conf")
        with open(config, "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>{address}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        self._spawn("dbus", ["dbus-daemon", "--nofork", "--nosyslog", f"--config-file={config}"])
        wait_until(lambda: os.path.exists(self.path("bus")), what="the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_fake(self, script, *args):
        """Starts a fake service written in python3-gi; it prints "ready" once it serves."""
        name = os.path.splitext(os.path.basename(script))[0]
        process = self._spawn(name, [PYTHON, script, *args], stdout=subprocess.PIPE)
        line = process.stdout.readline()
        if b"ready" not in line:
            raise RuntimeError(f"{name} did not start: " + self.log(name))
        return process

    def _register_opener(self):
        apps = self.path("data", "applications")
        os.makedirs(apps, exist_ok=True)
        opener = os.path.join(HERE, "fake_opener.py")
        with open(os.path.join(apps, "kelvo-test-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test opener\n"
                    f"Exec={PYTHON} {opener} {self.path('opened.txt')} %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;image/png;\n"
                    "NoDisplay=true\n")
        with open(self.path("config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for kind in ["x-scheme-handler/http", "x-scheme-handler/https", "inode/directory", "image/png"]:
                f.write(f"{kind}=kelvo-test-opener.desktop\n")

    # ----- tearing down -----------------------------------------------------------------

    def stop(self):
        for process in self.kelvo:
            self._end(process)
        self._end_started_for_commands()
        for _name, process in reversed(self.processes):
            self._end(process)
        self.processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    @staticmethod
    def _end(process):
        if process.stdout:
            process.stdout.close()
        if process.poll() is not None:
            return
        try:
            # Each was started in its own session: its group holds its helpers (WebKit's
            # processes, for the program).
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()

    def kelvo_pids(self):
        """Every kelvo running in this session, however it was started (a command starts one
        of its own, in a session of its own)."""
        real = os.path.realpath(KELVO_BIN)
        mark = ("XDG_RUNTIME_DIR=" + self.path("runtime")).encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.path.realpath(f"/proc/{entry}/exe") != real:
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mark in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                continue
        return found

    def _end_started_for_commands(self):
        """Ends the copies of the program that commands started; each leads its own process
        group, which holds its WebKit processes too."""
        pids = self.kelvo_pids()
        for pid in pids:
            try:
                os.killpg(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while pids and time.monotonic() < deadline:
            pids = [pid for pid in pids if os.path.exists(f"/proc/{pid}") and not self._zombie(pid)]
            time.sleep(0.1)
        for pid in pids:
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    @staticmethod
    def _zombie(pid):
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True

    def log(self, name):
        try:
            with open(self.path(f"{name}.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    # ----- the program ------------------------------------------------------------------

    def start_kelvo(self, *args, env=None):
        """Starts the program in the background; its output goes to kelvo.log."""
        self.started_hidden = "--hidden" in args
        with open(self.path("kelvo.log"), "ab") as log:
            process = subprocess.Popen([KELVO_BIN, *args], env={**self.env, **(env or {})}, stdout=log, stderr=log,
                                       stdin=subprocess.DEVNULL, start_new_session=True, cwd=self.path("home"))
        self.kelvo.append(process)
        return process

    def stop_kelvo(self):
        """Ends every copy of the program started so far and forgets its log."""
        for process in self.kelvo:
            self._end(process)
        self.kelvo.clear()
        if os.path.exists(self.path("kelvo.log")):
            os.rename(self.path("kelvo.log"), self.path(f"kelvo-{time.monotonic_ns()}.log"))

    def run_kelvo(self, *args, timeout=40):
        """Runs the program to its end (a second start) and returns its exit status."""
        process = self.start_kelvo(*args)
        return process.wait(timeout=timeout)

    def command(self, *args, timeout=90, stdout=subprocess.PIPE):
        """Runs `kelvo ARGS` to its end as a script would and returns the CompletedProcess, with
        standard output as bytes and standard error as text."""
        result = subprocess.run([KELVO_BIN, *args], env=self.env, stdout=stdout, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=timeout, cwd=self.path("home"))
        result.stderr = result.stderr.decode(errors="replace")
        return result

    def trace(self):
        """The program's call trace: "kelvo: NAME from LABEL" and "kelvo: NAME -> ANSWER" lines."""
        return [line for line in self.log("kelvo").splitlines() if line.startswith("kelvo: ")]

    def wait_for_call(self, name, window=None, timeout=30):
        """Waits until a page has called a command (optionally from one window)."""
        wanted = f"kelvo: {name} from {window}" if window else None
        return wait_until(lambda: any((line == wanted) if wanted else line.startswith(f"kelvo: {name} from ")
                                      for line in self.trace()),
                          timeout=timeout, what=f"a call of {name}")

    def answers(self, name):
        """Every answer the program gave to a command, as text (JSON or "error: ...")."""
        prefix = f"kelvo: {name} -> "
        return [line[len(prefix):] for line in self.trace() if line.startswith(prefix)]

    def wait_ready(self, timeout=30):
        """Start-up is over once the pages made at start have loaded: the first editor's (it asks
        for its shot) and, unless the program started hidden, the app window's (it asks for the
        state report). The About page, and the app page of a hidden start, are made only when
        their window is first shown: wait_for_page then."""
        self.wait_for_call("shot_info", "overlay-0", timeout)
        if not self.started_hidden:
            self.wait_for_page("main", timeout)

    def wait_for_page(self, label, timeout=30):
        """Waits until the app or About page of window `label` has loaded and asked for the state."""
        self.wait_for_call("get_state", label, timeout)

    def settings_path(self):
        return self.path("config", "com.maelwick.kelvo", "settings.json")

    def write_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w", encoding="utf-8") as f:
            f.write(text)

    def crash_log(self):
        try:
            with open(self.path("state", "com.maelwick.kelvo", "kelvo-error.log"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    # ----- the display ------------------------------------------------------------------

    def run(self, argv, check=True, timeout=20):
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    def windows(self, title, visible=True):
        """Ids of windows whose title is title, in any letter case (xdotool's matching), visible
        ones only by default. The app window is "Kelvo" ("Kelvo Options" on its Options view), the
        editors "Kelvo editor", the About window "About Kelvo"."""
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", f"^{re.escape(title)}$"]
        return [int(w) for w in self.run(argv, check=False).split()]

    def wait_for_window(self, title, timeout=30):
        return wait_until(lambda: self.windows(title), timeout=timeout, what=f'a visible window "{title}"')[0]

    def wait_no_window(self, title, timeout=20):
        wait_until(lambda: not self.windows(title), timeout=timeout, what=f'no visible window "{title}"')

    def geometry(self, window):
        """(x, y, width, height) of a window's client area in root coordinates."""
        # xwininfo's absolute corner is exact; xdotool's counts the frame twice under openbox.
        info = self.run(["xwininfo", "-id", str(window)])

        def field(name):
            return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))

        return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")

    def drag(self, x0, y0, x1, y1):
        """Presses at one point, moves through the middle and releases at the other."""
        # Pauses let the page see each pointer step, as a hand would.
        for step in (["mousemove", "--sync", str(x0), str(y0)], ["mousedown", "1"],
                     ["mousemove", "--sync", str((x0 + x1) // 2), str((y0 + y1) // 2)],
                     ["mousemove", "--sync", str(x1), str(y1)], ["mouseup", "1"]):
            self.run(["xdotool", *step])
            time.sleep(0.15)

    def click(self, x, y, button=1):
        # No --sync: it waits for a motion that never comes when the pointer is already there.
        self.run(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.2)  # let the page see the pointer arrive before the press
        self.run(["xdotool", "click", str(button)])
        time.sleep(0.2)  # and handle the press before whatever input comes next

    def click_in(self, window, x, y):
        """Clicks at (x, y) inside a window's client area."""
        wx, wy, _w, _h = self.geometry(window)
        self.click(wx + x, wy + y)

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)

    def key(self, *keys, window=None):
        if window is not None:
            self.activate(window)
        self.run(["xdotool", "key", "--clearmodifiers", *keys])

    def press_control(self, window, n):
        """Presses the n-th control of a page in keyboard order (1 is the first): a click in the
        page's top corner, before every control, is where Tab starts from. Layout changes do
        not move a control in this order."""
        self.activate(window)
        self.click_in(window, 6, 6)
        self.run(["xdotool", "key", "--delay", "80"] + ["Tab"] * n + ["Return"])

    def close(self, window):
        """Asks the window manager to close a window, as Alt+F4 does."""
        self.key("alt+F4", window=window)

    def clipboard(self, target="image/png"):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=self.env,
                                capture_output=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def screenshot(self, path):
        self.run(["import", "-window", "root", path])
        return path

    # ----- fakes ------------------------------------------------------------------------

    def notifications(self):
        try:
            with open(self.path("notifications.jsonl"), encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def opened(self):
        try:
            with open(self.path("opened.txt"), encoding="utf-8") as f:
                return [line.rstrip("\n") for line in f if line.strip()]
        except FileNotFoundError:
            return []


class KelvoTestCase(unittest.TestCase):
    """Gives each test a fresh session in self.s; shows the program's log when a test fails."""

    session_options = {}

    def setUp(self):
        self.s = Session(**self.session_options).start()
        self.addCleanup(self._finish)

    def _finish(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is not None and any(getattr(test, "test_case", test) is self
                                            for test, _ in result.failures + result.errors)
        if failed:
            sys.stderr.write(f"\n--- kelvo.log of {self.id()} ---\n{self.s.log('kelvo')}\n")
            crash = self.s.crash_log()
            if crash:
                sys.stderr.write(f"--- kelvo-error.log ---\n{crash}\n")
        self.s.stop()

    def fresh_session(self):
        """Replaces the session with a new one (for cases that must not share a display or bus)."""
        self.s.stop()
        self.s = Session(**self.session_options).start()

    def start_ready(self, *args):
        """Starts the program and waits until its pages are up."""
        process = self.s.start_kelvo(*args)
        self.s.wait_ready()
        return process

    def assertAlive(self, process):
        self.assertIsNone(process.poll(), "the program ended:\n" + self.s.log("kelvo"))


def main():
    unittest.main(verbosity=2)
