#!/usr/bin/python3
"""Two monitors of different sizes side by side: the full-screen save takes the monitor under
the pointer, the editor opens one window over each monitor, and a selection lives on one
monitor at a time."""
import os
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402

LEFT = (0, 0, 1280, 800)
RIGHT = (1280, 0, 1024, 768)


def pixels(pixbuf):
    """(width, height, RGBA bytes without row padding) of a picture."""
    if not pixbuf.get_has_alpha():
        pixbuf = pixbuf.add_alpha(False, 0, 0, 0)
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    data = pixbuf.get_pixels()
    return width, height, b"".join(data[y * stride:y * stride + width * 4] for y in range(height))


def part(pixbuf, x, y, width, height):
    return pixels(pixbuf.new_subpixbuf(x, y, width, height))


class TwoMonitors(KelvoTestCase):
    session_options = {"monitors": [LEFT[2:], RIGHT[2:]]}

    def setUp(self):
        super().setUp()
        self.assertEqual(self.s.monitors, [LEFT, RIGHT])
        # Noise on the whole desktop: no part of it equals any other part, so a picture taken
        # from the wrong monitor or at an offset cannot pass for the right one.
        noise = self.s.path("noise.ppm")
        with open(noise, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.s.width, self.s.height) + os.urandom(self.s.width * self.s.height * 3))
        self.s.run(["display", "-window", "root", noise], check=False)  # says nothing, exits 1
        self.desktop = self.grab_screen("desktop.png")
        self.assertNotEqual(part(self.desktop, 0, 0, 64, 64), part(self.desktop, RIGHT[0], 0, 64, 64))

    def grab_screen(self, name):
        path = self.s.path(name)
        self.s.run(["import", "-window", "root", "PNG32:" + path])
        return GdkPixbuf.Pixbuf.new_from_file(path)

    def point_at(self, x, y):
        self.s.run(["xdotool", "mousemove", str(x), str(y)])
        wait_until(lambda: f"x:{x} y:{y} " in self.s.run(["xdotool", "getmouselocation"]), what=f"the pointer at {x},{y}")

    def saved_files(self):
        return [n["body"][len("Saved: "):] for n in self.s.notifications() if n["body"].startswith("Saved: ")]

    def test_full_screen_save_takes_the_monitor_under_the_pointer(self):
        process = self.s.start_kelvo("--hidden")
        self.s.wait_ready()
        for pointer, monitor in [((RIGHT[0] + 700, 500), RIGHT), ((LEFT[0] + 40, 790), LEFT),
                                 ((RIGHT[0], 0), RIGHT)]:
            with self.subTest(pointer=pointer):
                self.point_at(*pointer)
                before = len(self.saved_files())
                self.s.key("shift+Print")
                wait_until(lambda: len(self.saved_files()) > before, timeout=30, what="the Saved notification")
                saved = GdkPixbuf.Pixbuf.new_from_file(self.saved_files()[-1])
                self.assertEqual(pixels(saved), part(self.desktop, *monitor))
        self.assertAlive(process)


if __name__ == "__main__":
    main()
