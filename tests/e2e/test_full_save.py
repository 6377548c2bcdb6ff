#!/usr/bin/python3
"""Shift+Print saves the screen straight into the save folder, named after the time."""
import json
import os
import re
import struct
import time
import unittest
import zlib

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

from harness import KelvoTestCase, main, wait_until  # noqa: E402

WIDTH, HEIGHT = 640, 400
NAME = re.compile(r"Kelvo \d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d+\))?\.(png|jpg)$")


def pattern_png(path):
    """A root-window picture no encoder can fake: blocks of distinct colours with fine stripes."""
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])
        for x in range(WIDTH):
            row += bytes(((x * 7 + y * 3) % 256, (x // 16 * 40 + y // 16 * 90) % 256, (x ^ y) & 0xFF))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def rgb_pixels(path):
    """(width, height, RGB bytes) of a picture file, decoded by gdk-pixbuf."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    width, height, channels = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()
    data, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
    out = bytearray()
    for y in range(height):
        row = data[y * stride:y * stride + width * channels]
        if channels == 4:
            if any(a != 255 for a in row[3::4]):
                raise AssertionError("the picture is not opaque")
            row = bytes(b for i, b in enumerate(row) if i % 4 != 3)
        out += row
    return width, height, bytes(out)


def numbered(note):
    """("Kelvo <time>", n) of a saved file's name; n is 1 for a name without " (n)"."""
    match = re.match(r"(Kelvo [\d -]+?)(?: \((\d+)\))?\.png$", os.path.basename(note.removeprefix("Saved: ")))
    return match.group(1), int(match.group(2) or 1)


def first_quantizer(path):
    """The first entry of a JPEG's first quantisation table (16 at quality 50)."""
    with open(path, "rb") as f:
        data = f.read()
    i = 2
    while i + 5 < len(data) and data[i] == 0xFF:
        length = data[i + 2] << 8 | data[i + 3]
        if data[i + 1] == 0xDB:
            return data[i + 5]
        i += 2 + length
    return None


class FullSave(KelvoTestCase):
    session_options = {"width": WIDTH, "height": HEIGHT}

    def setUp(self):
        super().setUp()
        self.folder = self.s.path("home", "Pictures", "Kelvo")
        self.pattern = self.s.path("pattern.png")
        pattern_png(self.pattern)
        # display(1) leaves the picture as the root window's background.
        self.s.run(["display", "-window", "root", self.pattern], check=False)

    def start(self, **settings):
        if settings:
            self.s.write_settings(json.dumps(settings))
        process = self.s.start_kelvo("--hidden")
        self.s.wait_ready()
        return process

    def saved_notes(self):
        return [n["body"] for n in self.s.notifications() if n["body"].startswith("Saved: ")]

    def press(self, count_before):
        self.s.key("shift+Print")
        done = lambda: len(self.saved_notes()) > count_before and self.saved_notes()[-1]  # noqa: E731
        return wait_until(done, timeout=30, what="the Saved notification")

    def test_saves_the_screen_exactly_and_says_where(self):
        process = self.start()
        note = self.press(0)
        path = os.path.join(self.folder, note[len("Saved: "):])
        self.assertEqual(os.path.dirname(path), self.folder)
        self.assertRegex(os.path.basename(path), NAME)
        self.assertTrue(path.endswith(".png"))
        self.assertEqual(rgb_pixels(path), rgb_pixels(self.pattern))
        self.assertEqual([n["summary"] for n in self.s.notifications()], ["Screenshot saved"])
        self.assertAlive(process)

    def test_two_saves_in_one_second_get_numbered_names(self):
        self.start()
        # Presses are a few hundred milliseconds apart; when a second boundary falls between
        # them, try again.
        for attempt in range(5):
            first = numbered(self.press(2 * attempt))
            second = numbered(self.press(2 * attempt + 1))
            if first[0] == second[0]:
                self.assertEqual(second[1], first[1] + 1)
                if first[1] == 1:
                    self.assertEqual(self.saved_notes()[-1].removeprefix("Saved: "), first[0] + " (2).png")
                return
        self.fail("no two presses fell into the same second")

    def test_jpeg_at_the_quality_of_the_settings(self):
        self.start(format="jpg", quality=50)
        path = os.path.join(self.folder, self.press(0)[len("Saved: "):])
        self.assertTrue(path.endswith(".jpg"), path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(3), b"\xff\xd8\xff")
        self.assertEqual(first_quantizer(path), 16)
        width, height, pixels = rgb_pixels(path)
        self.assertEqual((width, height), (WIDTH, HEIGHT))

    def test_saving_while_the_editor_is_open_keeps_the_editor(self):
        process = self.start()
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", timeout=60)
        editor = self.s.wait_for_window("Kelvo editor")
        wait_until(lambda: self.s.geometry(editor) == (0, 0, WIDTH, HEIGHT), what="the editor over the screen")
        time.sleep(0.5)  # let it paint
        path = os.path.join(self.folder, self.press(0)[len("Saved: "):])
        # The file shows the screen as it is: the editor's darkened picture, not the desktop.
        width, height, pixels = rgb_pixels(path)
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        self.assertLess(sum(pixels[::97]), sum(rgb_pixels(self.pattern)[2][::97]))
        self.assertEqual(self.s.windows("Kelvo editor"), [editor])
        self.assertFalse([n for n in self.s.notifications() if n["body"].startswith("Could not")])
        self.assertAlive(process)

    def test_an_unusable_save_folder_says_the_save_failed(self):
        blocker = self.s.path("home", "a-file")
        with open(blocker, "w") as f:
            f.write("x")
        folder = os.path.join(blocker, "shots")
        self.start(folder=folder)
        self.s.key("shift+Print")
        wanted = f"Could not save the screenshot: Cannot create {folder}: Not a directory"
        wait_until(lambda: any(n["body"].startswith("Could not") for n in self.s.notifications()),
                   what="the notification of the failed save")
        self.assertEqual([n["body"] for n in self.s.notifications()], [wanted])


if __name__ == "__main__":
    main()
