"""A headless sway session with two outputs, run as an unprivileged user (sway refuses root;
when the tests run as root, as in CI, a test user is made for it).

SwaySession owns a temporary folder holding sway's config, its private runtime folder and a
private session bus. HEADLESS-1 is 1920x1080 at 0,0 painted #204060, HEADLESS-2 is 1280x1024
at 1920,0 painted #602040 (swaybg paints them about a second after start). run() runs a
command as the session's user with the session's environment.
"""
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

USER = os.environ.get("KELVO_TEST_USER", "kelvotest")
OUTPUTS = {
    "HEADLESS-1": {"x": 0, "y": 0, "width": 1920, "height": 1080, "colour": (0x20, 0x40, 0x60)},
    "HEADLESS-2": {"x": 1920, "y": 0, "width": 1280, "height": 1024, "colour": (0x60, 0x20, 0x40)},
}
CONFIG = "xwayland disable\n" + "".join(
    f"output {name} resolution {o['width']}x{o['height']} position {o['x']} {o['y']} "
    f"bg #{bytes(o['colour']).hex()} solid_color\n" for name, o in OUTPUTS.items())


def missing_programs():
    return [p for p in ("sway", "swaybg", "swaymsg", "grim", "dbus-daemon", "setpriv") if not shutil.which(p)]


def session_user():
    """The test user when running as root (sway refuses root), else whoever runs the tests."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "-m", USER], check=True)
        return pwd.getpwnam(USER)


class SwaySession:
    def __init__(self):
        user = session_user()
        self.user = user.pw_name
        self.dir = tempfile.mkdtemp(prefix="kelvo-sway-")
        self.runtime = os.path.join(self.dir, "rt")
        os.mkdir(self.runtime, 0o700)
        for path in (self.dir, self.runtime):
            os.chown(path, user.pw_uid, user.pw_gid)  # a no-op unless root
        os.chmod(self.dir, 0o755)
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write(CONFIG)
        become = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--init-groups"]
        self.base = (become if os.geteuid() == 0 else []) + [
            "env", "-i", f"HOME={user.pw_dir}", f"USER={user.pw_name}", "PATH=/usr/bin:/bin",
            f"XDG_RUNTIME_DIR={self.runtime}"]
        self.processes = []
        self.log = open(os.path.join(self.dir, "sway.log"), "w")
        self.processes.append(subprocess.Popen(
            self.base + ["WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=2", "WLR_LIBINPUT_NO_DEVICES=1",
                         "WLR_RENDERER=pixman", "sway", "-c", config],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True))
        deadline = time.monotonic() + 10
        while True:
            names = os.listdir(self.runtime)
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            if wayland and ipc:
                break
            if time.monotonic() > deadline or self.processes[0].poll() is not None:
                with open(self.log.name) as f:
                    log = f.read()
                self.stop()
                raise RuntimeError("sway did not start; its log:\n" + log)
            time.sleep(0.05)
        self.env = [f"WAYLAND_DISPLAY={wayland[0]}", f"SWAYSOCK={os.path.join(self.runtime, ipc[0])}",
                    "XDG_CURRENT_DESKTOP=sway", "XDG_SESSION_TYPE=wayland"]
        bus = subprocess.run(self.base + self.env + ["dbus-daemon", "--session", "--fork", "--print-address=1",
                                                     "--print-pid=1"],
                             capture_output=True, text=True, check=True).stdout.split()
        self.bus_pid = int(bus[1])
        self.env.append(f"DBUS_SESSION_BUS_ADDRESS={bus[0]}")

    def run(self, *command, check=True, timeout=30):
        """Runs command as the session's user; returns the finished process (bytes output)."""
        done = subprocess.run(self.base + self.env + list(command), capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(f"{command} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return done

    def swaymsg(self, *args):
        return self.run("swaymsg", *args).stdout.decode()

    def user_folder(self, name):
        """A folder inside the session's folder that the session's user may write."""
        path = os.path.join(self.dir, name)
        os.makedirs(path, exist_ok=True)
        shutil.chown(path, self.user, self.user)
        return path

    def stop(self):
        # sway and what it started (swaybg) share the process group made for sway.
        for p in self.processes:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in self.processes:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
