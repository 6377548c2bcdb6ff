#!/usr/bin/python3
"""The X server goes away under the running program: it says so in one line on standard error
and ends with status 1, in order (no crash record), whether it idled or showed the editor."""
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402

LINE = "kelvo: the display went away (the X server {} ended the connection); stopping."


class DisplayGoesAway(KelvoTestCase):
    def open_editor(self):
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", timeout=60)
        self.s.wait_for_window("Kelvo editor")

    def test_says_so_and_ends_in_order(self):
        for state, reach in [("idle", lambda: None), ("editor open", self.open_editor)]:
            with self.subTest(state):
                self.fresh_session()
                kelvo = self.s.start_kelvo("--hidden")
                self.s.wait_ready()
                reach()
                server = dict(self.s.processes)["xvfb"]
                server.send_signal(signal.SIGKILL)
                server.wait(timeout=10)
                try:
                    status = kelvo.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self.fail("the program still runs 20 s after its display went away")
                lines = self.s.log("kelvo").splitlines()
                self.assertIn(LINE.format(self.s.env["DISPLAY"]), lines)
                self.assertEqual(sum("display went away" in line for line in lines), 1, lines)
                self.assertEqual(status, 1)
                self.assertEqual(self.s.crash_log(), "")


if __name__ == "__main__":
    main()
