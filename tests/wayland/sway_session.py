"""A headless sway session with two outputs, run as an unprivileged user (sway refuses root;
when the tests run as root, as in CI, a test user is made for it).

SwaySession owns a temporary folder holding sway's config, its private runtime folder and a
private session bus. HEADLESS-1 is 1920x1080 at 0,0 painted #204060, HEADLESS-2 is 1280x1024
at 1920,0 painted #602040 (swaybg paints them about a second after start). run() runs a
command as the session's user with the session's environment.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_session import UserSession  # noqa: E402

OUTPUTS = {
    "HEADLESS-1": {"x": 0, "y": 0, "width": 1920, "height": 1080, "colour": (0x20, 0x40, 0x60)},
    "HEADLESS-2": {"x": 1920, "y": 0, "width": 1280, "height": 1024, "colour": (0x60, 0x20, 0x40)},
}
CONFIG = "xwayland disable\n" + "".join(
    f"output {name} resolution {o['width']}x{o['height']} position {o['x']} {o['y']} "
    f"bg #{bytes(o['colour']).hex()} solid_color\n" for name, o in OUTPUTS.items())


def missing_programs():
    return [p for p in ("sway", "swaybg", "swaymsg", "grim", "dbus-daemon", "setpriv") if not shutil.which(p)]


class SwaySession(UserSession):
    def __init__(self):
        super().__init__("kelvo-sway-")
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write(CONFIG)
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
        self.env.append(f"DBUS_SESSION_BUS_ADDRESS={self.start_bus()}")

    def swaymsg(self, *args):
        return self.run("swaymsg", *args).stdout.decode()

    def stop(self):
        # sway and what it started (swaybg) share the process group made for sway.
        for p in self.processes:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.stop_buses()
        for p in self.processes:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
