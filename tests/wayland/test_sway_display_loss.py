#!/usr/bin/python3
"""The compositor goes away under the running program (sway is killed): Kelvo says so in one
line on standard error and ends with status 1, in order (no crash record)."""
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kelvo_process import RunsKelvo  # noqa: E402
from sway_session import SwaySession, missing_programs  # noqa: E402

BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
KELVO = os.environ.get("KELVO_BIN", os.path.join(BUILD, "kelvo"))


class CompositorGoesAway(RunsKelvo, unittest.TestCase):
    def test_says_so_and_ends_in_order(self):
        cls = type(self)
        cls.session = SwaySession()
        self.addCleanup(cls.session.stop)
        home = cls.session.user_folder("kelvo")
        for name in ("config", "data", "cache", "tmp"):
            cls.session.user_folder(os.path.join("kelvo", name))
        cls.kelvo_env = [f"XDG_CONFIG_HOME={home}/config", f"XDG_DATA_HOME={home}/data",
                         f"XDG_CACHE_HOME={home}/cache", f"TMPDIR={home}/tmp", "LANG=C.UTF-8",
                         "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "KELVO_TRACE=1"]
        cls.log_path = os.path.join(home, "kelvo.log")
        cls.kelvo_program, cls.kelvo_cwd = KELVO, home
        self.addCleanup(cls.end_kelvo)
        cls.start_kelvo()
        display = next(v for v in cls.session.env if v.startswith("WAYLAND_DISPLAY=")).split("=", 1)[1]

        os.kill(cls.session.processes[0].pid, signal.SIGKILL)
        try:
            status = cls.kelvo.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("Kelvo still runs 20 s after its compositor went away")
        lines = cls.read_log().splitlines()
        self.assertIn(f"kelvo: the display went away (the Wayland compositor {display} ended the connection); stopping.",
                      lines)
        self.assertEqual(sum("display went away" in line for line in lines), 1, lines)
        self.assertEqual(status, 1)
        self.assertFalse(os.path.exists(os.path.join(home, "tmp", "kelvo-error.log")))


if __name__ == "__main__":
    missing = missing_programs()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps --test installs them)")
        sys.exit(77)
    unittest.main(verbosity=2)
