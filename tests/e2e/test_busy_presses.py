#!/usr/bin/python3
"""Shortcut presses that find Kelvo busy are never lost without a word: a Shift+Print while a
full-screen save runs saves once more right after it, and any other press that cannot be
served is answered with a notice (while the Save dialog is open, say)."""
import glob
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402

WIDTH, HEIGHT = 1920, 1200  # a save takes long enough for presses to pile up
BUSY_WITH_A_SAVE = "Kelvo is busy with a save; try again once it is done."
PRESSES = int(os.environ.get("KELVO_BUSY_PRESSES", "60"))


class PressesWhileBusy(KelvoTestCase):
    session_options = {"width": WIDTH, "height": HEIGHT}

    def setUp(self):
        super().setUp()
        self.folder = self.s.path("home", "Pictures", "Kelvo")
        self.s.run(["xsetroot", "-mod", "5", "7", "-fg", "#ff8000", "-bg", "#0040c0"])
        self.kelvo = self.s.start_kelvo("--hidden")
        self.s.wait_ready()

    def bodies(self):
        return [n["body"] for n in self.s.notifications()]

    def outcomes(self):
        bodies = self.bodies()
        return sum(b.startswith("Saved: ") for b in bodies), bodies.count(BUSY_WITH_A_SAVE)

    def test_every_quick_shift_print_gives_a_file_or_a_notice(self):
        self.s.run(["xdotool", "key", "--delay", "5"] + ["shift+Print"] * PRESSES, timeout=60)
        try:
            wait_until(lambda: sum(self.outcomes()) >= PRESSES, timeout=60, what="an outcome of every press")
        except AssertionError:
            saved, notices = self.outcomes()
            self.fail(f"{PRESSES} presses gave {saved} files and {notices} notices")
        saved, notices = self.outcomes()
        sys.stderr.write(f"{PRESSES} presses: {saved} files, {notices} notices\n")
        self.assertEqual(saved + notices, PRESSES)
        # The press that came while the first save ran was saved right after it.
        self.assertGreaterEqual(saved, 2)
        files = sorted(glob.glob(os.path.join(self.folder, "*.png")))
        self.assertEqual(len(files), saved)
        self.assertEqual(sorted(b[len("Saved: "):] for b in self.bodies() if b.startswith("Saved: ")),
                         sorted(os.path.basename(f) for f in files))
        for path in files:  # whole PNGs of the screen (decoding them all would take minutes)
            with open(path, "rb") as f:
                data = f.read()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n", path)
            self.assertEqual(struct.unpack(">II", data[16:24]), (WIDTH, HEIGHT), path)
            self.assertEqual(data[-8:-4], b"IEND", path)
        self.assertAlive(self.kelvo)

    def test_presses_while_the_save_dialog_is_open_are_answered(self):
        self.s.key("alt+shift+x")
        self.s.wait_for_window("Kelvo editor")
        self.s.drag(100, 80, 260, 200)
        self.s.key("ctrl+s")
        dialog = self.s.wait_for_window("Save")
        for keys in ["shift+Print", "alt+shift+x"]:
            with self.subTest(keys):
                before = self.bodies().count(BUSY_WITH_A_SAVE)
                self.s.key(keys)
                wait_until(lambda: self.bodies().count(BUSY_WITH_A_SAVE) > before, what=f"the notice for {keys}")
        self.s.activate(dialog)
        self.s.key("Escape")
        self.s.wait_for_window("Kelvo editor")  # the editor is back, as it was
        self.assertEqual(self.bodies(), [BUSY_WITH_A_SAVE] * 2)
        self.assertEqual(glob.glob(os.path.join(self.folder, "*")), [])
        self.assertAlive(self.kelvo)


if __name__ == "__main__":
    main()
