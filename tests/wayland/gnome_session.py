"""A headless GNOME Shell session (Wayland) with two virtual monitors, run as an unprivileged
user (when the tests run as root, as in CI, a test user is made for it).

GnomeSession owns a temporary folder holding the session's private runtime folder, a home
folder of its own (GNOME's settings database and the portal's screenshot files land there), a
session bus and a private "system" bus (the Shell does not start without one). Meta-0 is
1920x1080 at 0,0 and Meta-1 is 1280x1024 at 1920,0. The Shell starts in the overview; the
session leaves it with Escape, pressed through Mutter's remote desktop service like every other
key (press(); move_pointer() moves the pointer). The portal's screenshot permission is granted
ahead: nobody can answer the Shell's question headless; screenshot() takes one through the
portal. gsd-media-keys runs GNOME's custom keybindings, as in a real session. run() runs a
command as the session's user with the session's environment; hold_shell() stops the Shell for
a moment, as a busy one.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_session import UserSession, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MONITORS = {
    "Meta-0": {"x": 0, "y": 0, "width": 1920, "height": 1080},
    "Meta-1": {"x": 1920, "y": 0, "width": 1280, "height": 1024},
}
DISPLAY_NAME = "wl-gnome"
MEDIA_KEYS = "/usr/libexec/gsd-media-keys"
SHELL_OBJECT = ["--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell"]


def missing_programs():
    missing = [p for p in ("gnome-shell", "dbus-daemon", "dbus-update-activation-environment", "gdbus", "setpriv")
               if not shutil.which(p)]
    for path in (MEDIA_KEYS, "/usr/libexec/xdg-desktop-portal-gnome"):
        if not os.path.exists(path):
            missing.append(os.path.basename(path))
    return missing


class GnomeSession(UserSession):
    def __init__(self):
        super().__init__("kelvo-gnome-", own_home=True,
                         environment=["XDG_CURRENT_DESKTOP=GNOME", "XDG_SESSION_TYPE=wayland"])
        self.processes = []
        self.input = None
        self.log = open(os.path.join(self.dir, "session.log"), "w")
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        # Only GNOME's portal back-ends: where another desktop's are installed too (the KDE test's
        # packages), the portal of this version lends their interfaces to any desktop that lacks
        # them, and GNOME 43 would seem to offer global shortcuts.
        self.env = [f"XDG_DESKTOP_PORTAL_DIR={self.gnome_portals()}"]
        system_bus = self.start_bus(f"--address=unix:path={self.runtime}/system-bus")
        self.env += [f"DBUS_SESSION_BUS_ADDRESS={self.start_bus()}", f"DBUS_SYSTEM_BUS_ADDRESS={system_bus}",
                     f"WAYLAND_DISPLAY={DISPLAY_NAME}"]
        monitors = [a for m in MONITORS.values() for a in ("--virtual-monitor", f"{m['width']}x{m['height']}")]
        shell = self._spawn("gnome-shell", "--headless", "--wayland", "--no-x11", f"--wayland-display={DISPLAY_NAME}",
                            *monitors)
        socket = os.path.join(self.runtime, DISPLAY_NAME)
        try:
            wait_for(lambda: os.path.exists(socket) or shell.poll() is not None, "the Shell's display", 30)
            wait_for(lambda: self.shell_answers() or shell.poll() is not None, "the Shell on the bus", 30)
            if shell.poll() is not None:
                raise RuntimeError("the Shell ended")
        except RuntimeError as e:
            raise RuntimeError(f"gnome-shell did not start ({e}); the session's log:\n{self.read_log()}") from None
        # Services the bus starts (the portal) learn the display only from here.
        self.run("dbus-update-activation-environment", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
                 "DBUS_SYSTEM_BUS_ADDRESS", "XDG_DESKTOP_PORTAL_DIR")
        self.run("gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                 "--object-path", "/org/freedesktop/impl/portal/PermissionStore",
                 "--method", "org.freedesktop.impl.portal.PermissionStore.SetPermission",
                 "screenshot", "true", "screenshot", "", "['yes']")
        self._spawn(MEDIA_KEYS)
        self.input = subprocess.Popen(self.base + self.env + ["/usr/bin/python3", os.path.join(HERE, "remote_input.py")],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log)
        if self.input.stdout.readline().strip() != b"ready":
            raise RuntimeError(f"Mutter's remote desktop session did not start; the session's log:\n{self.read_log()}")
        # The Shell starts in the overview, which would take the keys and hide the windows.
        self.press("Escape")
        wait_for(lambda: self.shell_property("OverviewActive") == "false", "the overview to close", 10)

    def _spawn(self, *command):
        # Each in its own process group, so that stop() reaches what it starts as well.
        process = subprocess.Popen(self.base + self.env + list(command), stdout=self.log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def read_log(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()[-6000:]

    def shell_property(self, name):
        """A property of the Shell's own interface as gdbus prints it ("true"), or None."""
        done = self.run("gdbus", "call", "--session", *SHELL_OBJECT, "--method", "org.freedesktop.DBus.Properties.Get",
                        "org.gnome.Shell", name, check=False)
        text = done.stdout.decode().strip()
        return text[2:-3] if done.returncode == 0 and text.startswith("(<") else None

    def gnome_portals(self):
        folder = os.path.join(self.dir, "portals")
        os.mkdir(folder)
        for name in glob.glob("/usr/share/xdg-desktop-portal/portals/*.portal"):
            with open(name) as f:
                text = f.read()
            if re.search(r"^UseIn=.*\bgnome\b", text, re.M | re.I):
                shutil.copy(name, folder)
        os.chmod(folder, 0o755)
        return folder

    def shell_answers(self):
        return self.shell_property("Mode") is not None

    def _input(self, request):
        self.input.stdin.write(f"{request}\n".encode())
        self.input.stdin.flush()
        answer = self.input.stdout.readline().decode().strip()
        if answer != "ok":
            raise AssertionError(f"{request}: {answer or 'the input sender ended'}")

    def press(self, combination):
        """Presses keys by their names, e.g. "Super_L+Shift_L+s": held in order, released in reverse."""
        self._input(f"press {combination}")

    def move_pointer(self, dx, dy):
        """Moves the pointer by dx, dy; the desktop's edges stop it."""
        self._input(f"move {dx} {dy}")

    def hold_shell(self, seconds):
        """Stops the Shell for seconds, as a Shell busy with something else would be: what is
        sent to it meanwhile waits."""
        pid = self.processes[0].pid  # the Shell itself: setpriv and env exec it
        os.kill(pid, signal.SIGSTOP)
        try:
            time.sleep(seconds)
        finally:
            os.kill(pid, signal.SIGCONT)

    def screenshot(self, path):
        """The whole desktop through the portal, into path (a folder the user may write); the
        portal's own file is moved there. Returns how long the portal took, in ms."""
        return float(self.run("/usr/bin/python3", os.path.join(HERE, "portal_screenshot.py"), path).stdout)

    def stop(self):
        if self.input:
            self.input.stdin.close()
            try:
                self.input.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.input.kill()
        for p in reversed(self.processes):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        # What the buses started (portals, settings database, permission store) leaves with them.
        self.stop_buses()
        documents = os.path.join(self.runtime, "doc")
        for _ in range(50):
            if not os.path.ismount(documents):
                break
            time.sleep(0.1)
        else:
            subprocess.run(["fusermount3", "-u", "-z", documents], check=False)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
