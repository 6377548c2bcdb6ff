#!/usr/bin/python3
"""Faults of the process itself: a crash after WebKit's script engine has installed its own
signal handlers, a start without the shared MIME database, and pages that do not load."""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402


def web_processes(kelvo):
    found = subprocess.run(["pgrep", "-P", str(kelvo.pid), "-f", "WebKitWebProcess"], capture_output=True,
                           text=True).stdout.split()
    return [int(pid) for pid in found]


class ShotTaking:
    def take_shot(self):
        """One shot through the shortcut, drawn in the editor and closed with Escape."""
        before = len(self.s.answers("overlay_ready"))
        self.s.key("alt+shift+x")
        wait_until(lambda: len(self.s.answers("overlay_ready")) > before, timeout=30, what="the editor drawn")
        self.s.key("Escape", window=self.s.wait_for_window("Kelvo editor"))
        wait_until(lambda: self.s.answers("close_overlays"), timeout=15, what="the editor closed")


@unittest.skipUnless(shutil.which("gdb"), "gdb makes the faults (scripts/deps --test installs it)")
class CrashAfterAShot(KelvoTestCase, ShotTaking):
    # gdb stops the program, points it at a fault and lets it go on: a jump to address 0, and a
    # stack pointer far from any stack (what a stack overflow looks like to the handler).
    FAULTS = [("jump to address 0", "set var $pc = 0"), ("stack pointer off its stack", "set var $sp = 0x1000")]

    def test_a_fault_ends_the_program_at_once_with_a_record(self):
        for what, command in self.FAULTS:
            with self.subTest(what):
                self.fresh_session()
                kelvo = self.s.start_kelvo("--hidden")
                self.s.wait_for_call("shot_info", "overlay-0")
                self.take_shot()
                self.assertAlive(kelvo)
                subprocess.run(["gdb", "-batch", "-nx", "-p", str(kelvo.pid), "-ex", command, "-ex", "detach"],
                               capture_output=True, timeout=60, check=True)
                try:
                    status = kelvo.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.fail(f"the program still runs 5 s after the fault ({what})")
                self.assertEqual(status, -signal.SIGSEGV)
                self.assertEqual(self.s.crash_log(), "panicked at unknown:0:0:\nfatal signal SIGSEGV\n")


@unittest.skipUnless(shutil.which("gdb"), "gdb makes the fault (scripts/deps --test installs it)")
class WhatAnotherUserPutInTheTemporaryFolder(KelvoTestCase):
    """Without a session bus and without XDG_RUNTIME_DIR, another user has made the names Kelvo
    once used in the shared temporary folder: a folder for the lock and socket, and the crash log."""
    session_options = {"bus": False}

    def test_neither_stops_kelvo_from_starting_nor_takes_its_crash_record(self):
        del self.s.env["XDG_RUNTIME_DIR"]
        squatted = self.s.path("tmp", f"com.maelwick.kelvo-{os.getuid()}")
        os.mkdir(squatted, 0o777)
        os.mkdir(self.s.path("tmp", "kelvo-error.log"))
        if os.geteuid() == 0:
            os.chown(squatted, 65534, 65534)
            os.chown(self.s.path("tmp", "kelvo-error.log"), 65534, 65534)

        kelvo = self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")
        # A second start finds the same private folder and hands its request over.
        saved = self.s.command("full", "--output", "a.png")
        self.assertEqual((saved.returncode, saved.stderr), (0, ""))
        self.assertTrue(os.path.exists(self.s.path("home", "a.png")))
        self.assertEqual(os.listdir(squatted), [])

        subprocess.run(["gdb", "-batch", "-nx", "-p", str(kelvo.pid), "-ex", "set var $pc = 0", "-ex", "detach"],
                       capture_output=True, timeout=60, check=True)
        self.assertEqual(kelvo.wait(timeout=5), -signal.SIGSEGV)
        self.assertEqual(self.s.crash_log(), "panicked at unknown:0:0:\nfatal signal SIGSEGV\n")
        log = self.s.path("state", "com.maelwick.kelvo", "kelvo-error.log")
        self.assertEqual(os.stat(log).st_mode & 0o777, 0o600)


class StartWithoutTheMimeDatabase(KelvoTestCase, ShotTaking):
    def test_starts_shows_its_window_and_takes_a_shot(self):
        empty = self.s.path("no-shared-data")
        os.makedirs(empty)
        kelvo = self.s.start_kelvo(env={"XDG_DATA_DIRS": empty})
        self.s.wait_ready()
        self.s.wait_for_window("Kelvo")
        self.s.wait_for_call("shot_info", "overlay-0")
        self.take_shot()
        self.assertAlive(kelvo)
        self.assertNotIn("could not start", self.s.log("kelvo"))


class PagesThatDoNotLoad(KelvoTestCase):
    def test_pages_whose_web_process_hangs_are_loaded_again_in_a_new_one(self):
        # The pages' web process is stopped as soon as it exists, before a page can load: its
        # pages never report, and it answers nothing.
        for _attempt in range(3):
            kelvo = self.s.start_kelvo("--hidden")
            stopped = wait_until(lambda: web_processes(kelvo), timeout=30, interval=0.005,
                                 what="the web process")[0]
            os.kill(stopped, signal.SIGSTOP)
            if not any(line.startswith("kelvo: shot_info from ") for line in self.s.trace()):
                break
            self.s.stop_kelvo()  # a page loaded first: try again
        else:
            self.skipTest("the pages loaded before their web process could be stopped")
        self.addCleanup(lambda: os.path.exists(f"/proc/{stopped}") and os.kill(stopped, signal.SIGKILL))

        wait_until(lambda: "kelvo: the page of window overlay-0 has not loaded after" in self.s.log("kelvo"), timeout=60,
                   what="the watchdog's line")
        self.s.wait_ready(timeout=90)
        self.s.wait_for_call("shot_info", "overlay-0", timeout=30)
        self.assertAlive(kelvo)
        # The pages live in a new process, started once (WebKit lets go of the hung one).
        self.assertTrue(set(web_processes(kelvo)) - {stopped})
        lines = [line for line in self.s.log("kelvo").splitlines() if "has not loaded after" in line]
        self.assertEqual(sum(line.endswith("in a new web process") for line in lines), 1, lines)
        self.assertTrue(all(line.startswith("kelvo: the page of window ") for line in lines), lines)


if __name__ == "__main__":
    main()
