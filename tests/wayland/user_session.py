"""What every headless desktop session of the Wayland tests shares: an unprivileged user (the
compositors refuse root; when the tests run as root, as in CI, a test user is made for it), a
temporary folder of the session's own with its private runtime folder (and, where asked, a home
folder), the command prefix that runs a program as that user with the session's environment, and
a session bus."""
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

USER = os.environ.get("KELVO_TEST_USER", "kelvotest")


def session_user():
    """The test user when running as root, else whoever runs the tests."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "-m", USER], check=True)
        return pwd.getpwnam(USER)


def wait_for(predicate, what, timeout=20):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(0.05)


class UserSession:
    """Sets `user`, `dir`, `runtime`, `home` (the user's own unless own_home), `base` (the
    command prefix: the user, a clean environment with HOME, USER, PATH, XDG_RUNTIME_DIR and
    `environment`) and an empty `env` that the session fills (display, bus)."""

    def __init__(self, prefix, own_home=False, environment=()):
        user = session_user()
        self.user = user.pw_name
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.runtime = os.path.join(self.dir, "rt")
        self.home = os.path.join(self.dir, "home") if own_home else user.pw_dir
        os.mkdir(self.runtime, 0o700)
        made = [self.dir, self.runtime]
        if own_home:
            os.mkdir(self.home, 0o700)
            made.append(self.home)
        for path in made:
            os.chown(path, user.pw_uid, user.pw_gid)  # a no-op unless root
        os.chmod(self.dir, 0o755)
        become = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--init-groups"]
        self.base = (become if os.geteuid() == 0 else []) + [
            "env", "-i", f"HOME={self.home}", f"USER={user.pw_name}", "PATH=/usr/bin:/bin",
            f"XDG_RUNTIME_DIR={self.runtime}", *environment]
        self.env = []
        self.bus_pids = []

    def start_bus(self, *args):
        """Starts a message bus as the session's user, with the environment so far: its address."""
        out = subprocess.run(self.base + self.env + ["dbus-daemon", "--session", "--fork", "--print-address=1",
                                          "--print-pid=1", *args],
                             capture_output=True, text=True, check=True).stdout.split()
        self.bus_pids.append(int(out[1]))
        return out[0]

    def stop_buses(self):
        """Ends the buses, and with them what they started."""
        for pid in self.bus_pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.bus_pids = []

    def run(self, *command, check=True, timeout=30):
        """Runs command as the session's user; returns the finished process (bytes output)."""
        done = subprocess.run(self.base + self.env + list(command), capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(f"{command} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return done

    def user_folder(self, name):
        """A folder inside the session's folder that the session's user may write."""
        path = os.path.join(self.dir, name)
        os.makedirs(path, exist_ok=True)
        shutil.chown(path, self.user, self.user)
        return path


def complete_png(path):
    """Whether path holds a whole PNG (a program may still be writing it)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return False
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")
