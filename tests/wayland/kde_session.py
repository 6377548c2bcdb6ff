"""A headless KDE Plasma session: KWin (Wayland) with two virtual outputs side by side, each
WIDTH x HEIGHT, run as an unprivileged user (when the tests run as root, as in CI, a test user
is made for it).

KdeSession owns a temporary folder holding a copy of kwin_wayland (the installed binary carries
a file capability that a container may refuse to run), the session's private runtime folder,
a home folder of its own (desktop entries, Pictures) and a session bus. KWin runs the global
shortcut service itself; the shortcut and screenshot portals start on the bus when asked.
install_desktop_entry() grants a program, by its absolute path, what KWin keeps to programs
whose desktop entry names it (KWin's ScreenShot2, the fake input protocol). run() runs a
command as the session's user with the session's environment.
"""
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_session import UserSession, wait_for  # noqa: E402

KWIN = "/usr/bin/kwin_wayland"
PORTALS = ("/usr/libexec/xdg-desktop-portal", "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde")
WIDTH, HEIGHT = 1280, 1024
DISPLAY_NAME = "wl-kde"


def missing_programs():
    missing = [p for p in ("dbus-daemon", "dbus-update-activation-environment", "gdbus", "setpriv", "wl-paste")
               if not shutil.which(p)]
    return missing + [os.path.basename(p) for p in (KWIN, *PORTALS) if not os.path.exists(p)]


class KdeSession(UserSession):
    def __init__(self):
        super().__init__("kelvo-kde-", own_home=True, environment=[
            "XDG_CURRENT_DESKTOP=KDE", "XDG_SESSION_TYPE=wayland", "KDE_FULL_SESSION=true", "QT_QPA_PLATFORM=wayland"])
        self.processes = []
        self.log = open(os.path.join(self.dir, "session.log"), "w")
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        for folder in ("Pictures", ".local/share/applications", ".config"):
            self.user_folder(os.path.join("home", folder))
        kwin = os.path.join(self.dir, "kwin_wayland")
        shutil.copyfile(KWIN, kwin)  # without the file capability
        os.chmod(kwin, 0o755)
        self.env = [f"DBUS_SESSION_BUS_ADDRESS={self.start_bus()}", f"WAYLAND_DISPLAY={DISPLAY_NAME}"]
        compositor = self._spawn(kwin, "--virtual", "--width", str(WIDTH), "--height", str(HEIGHT), "--output-count",
                                 "2", "--socket", DISPLAY_NAME, "--no-lockscreen", "--no-kactivities")
        try:
            wait_for(lambda: os.path.exists(os.path.join(self.runtime, DISPLAY_NAME)) or compositor.poll() is not None,
                     "KWin's display", 30)
            wait_for(lambda: self.has_name("org.kde.KWin") or compositor.poll() is not None, "KWin on the bus", 30)
            wait_for(lambda: self.has_name("org.kde.kglobalaccel") or compositor.poll() is not None,
                     "KWin's shortcut service", 30)
            if compositor.poll() is not None:
                raise RuntimeError("KWin ended")
        except RuntimeError as e:
            raise RuntimeError(f"kwin_wayland did not start ({e}); the session's log:\n{self.read_log()}") from None
        # Services the bus starts (the portals) learn the display only from here.
        self.run("dbus-update-activation-environment", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
                 "QT_QPA_PLATFORM", "KDE_FULL_SESSION")

    def _spawn(self, *command, env=()):
        # Each in its own process group, so that stop() reaches what it starts as well.
        process = subprocess.Popen(self.base + self.env + list(env) + list(command), stdout=self.log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def has_name(self, name):
        done = self.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                        "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name, check=False)
        return done.stdout.strip() == b"(true,)"

    def read_log(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()[-6000:]

    def install_desktop_entry(self, name, text):
        """Writes an installed-style desktop entry for the session's user, and has KWin's
        service cache see it."""
        path = os.path.join(self.home, ".local/share/applications", name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o644)
        if shutil.which("kbuildsycoca5"):
            self.run("kbuildsycoca5", check=False, timeout=60)
        return path

    def stop(self):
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
        self.stop_buses()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
