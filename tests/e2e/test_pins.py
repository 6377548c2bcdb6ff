#!/usr/bin/python3
"""Pins on the real program: a pinned picture opens where it was on the screen, zooms with the
wheel, copies itself from its menu, closes by Escape or a double click, and pins stay open after
the editor has closed."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

PIN = "Pinned picture"
PANEL = (0x20, 0x1F, 0x1D)


class PinsTest(KelvoTestCase):
    session_options = {"width": 1280, "height": 800}

    def setUp(self):
        super().setUp()
        # A plaid desktop, so that any shift of a copied picture shows.
        self.s.run(["xsetroot", "-mod", "5", "7", "-fg", "#ff8000", "-bg", "#0040c0"])
        path = self.s.path("desktop.png")
        self.s.run(["import", "-window", "root", "PNG32:" + path])
        with open(path, "rb") as f:
            self.desktop = read_png(f.read())[2]
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")

    def pin(self, x0, y0, x1, y1):
        """Selects the box from (x0, y0) to (x1, y1) in a new shot and pins it; the new pin's id."""
        before = set(self.s.windows(PIN))
        self.s.key("alt+shift+x")
        self.s.wait_for_window("Kelvo editor")
        self.s.drag(x0, y0, x1, y1)
        self.s.key("ctrl+p")
        self.s.wait_no_window("Kelvo editor")
        return wait_until(lambda: set(self.s.windows(PIN)) - before, what="a new pin").pop()

    def wheel(self, window, button, times):
        x, y, w, h = self.s.geometry(window)
        self.s.run(["xdotool", "mousemove", "--sync", str(x + 5), str(y + 5)])
        self.s.run(["xdotool", "click", "--repeat", str(times), "--delay", "30", str(button)])

    def size_becomes(self, window, size):
        return wait_until(lambda: self.s.geometry(window)[2:] == size, timeout=10, what=f"the pin at {size}")

    def test_a_pin_opens_in_place_zooms_copies_and_closes_by_escape(self):
        pin = self.pin(100, 120, 300, 270)
        self.assertEqual(self.s.geometry(pin), (100, 120, 200, 150))

        # Its menu's Copy gives exactly the screen under the selection, whatever the pin shows.
        x, y, _w, _h = self.s.geometry(pin)
        self.s.click(x + 60, y + 60, button=3)
        # The menu is dark, as the pages are, a few pixels right of and below where it opened.
        def dark_grey(rgb):
            return max(rgb) - min(rgb) < 20 and sum(rgb) / 3 < 100  # neither the plaid nor a light menu

        wait_until(lambda: dark_grey(self.screen_pixel(x + 66, y + 64)), timeout=10, what="a dark menu")
        self.s.run(["xdotool", "key", "Down", "Return"])
        data = wait_until(lambda: self.s.clipboard("image/png"), what="a PNG on the clipboard")
        width, height, rows = read_png(data)
        self.assertEqual((width, height), (200, 150))
        for row in range(height):
            self.assertEqual(rows[row], self.desktop[120 + row][100:300], f"row {row}")

        # The wheel zooms by 10 % a notch, between 10 % and 400 %.
        for button, times, size in [("4", 1, (220, 165)), ("4", 2, (260, 195)), ("4", 40, (800, 600)),
                                    ("5", 50, (20, 15)), ("4", 9, (200, 150))]:
            self.wheel(pin, button, times)
            self.size_becomes(pin, size)

        self.s.key("Escape", window=pin)
        self.s.wait_no_window(PIN)

    def screen_pixel(self, x, y):
        raw = self.s.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "txt:-"])
        return tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", raw.splitlines()[1]).groups())

    def test_ctrl_c_copies_the_pin_and_the_zoom_keeps_the_point_under_the_pointer_and_says_itself(self):
        pin = self.pin(300, 200, 500, 350)
        self.s.key("ctrl+c", window=pin)
        data = wait_until(lambda: self.s.clipboard("image/png"), what="a PNG on the clipboard")
        width, height, rows = read_png(data)
        self.assertEqual((width, height), (200, 150))
        self.assertEqual(rows[10], self.desktop[210][300:500])

        # The picture's point under the pointer (a quarter in from the left, half down) stays there.
        point = (350, 275)
        self.s.run(["xdotool", "mousemove", "--sync", *map(str, point)])
        for button, size in [("4", (220, 165)), ("4", (240, 180)), ("5", (220, 165))]:
            self.s.run(["xdotool", "click", button])

            def anchored():
                x, y, w, h = self.s.geometry(pin)
                return (w, h) == size and abs(point[0] - x - w / 4) <= 1.5 and abs(point[1] - y - h / 2) <= 1.5

            wait_until(anchored, timeout=10, what=f"the pin at {size} round the pointer")
        # The zoom shows in the pin's corner for a moment, in the panel colour, then goes.
        x, y, _w, _h = self.s.geometry(pin)
        wait_until(lambda: self.screen_pixel(x + 8, y + 8) == PANEL, timeout=5, what="the zoom's label")
        wait_until(lambda: self.screen_pixel(x + 8, y + 8) != PANEL, timeout=10, what="the label gone")

    def test_pins_stay_after_the_editor_closes_move_by_dragging_and_close_by_double_click(self):
        first = self.pin(40, 40, 240, 190)
        second = self.pin(700, 300, 900, 400)
        self.assertEqual(sorted(self.s.windows(PIN)), sorted([first, second]))
        self.assertEqual(self.s.geometry(second), (700, 300, 200, 100))

        self.s.drag(800, 350, 850, 380)
        wait_until(lambda: self.s.geometry(second)[:2] == (750, 330), timeout=10, what="the pin moved")

        x, y, _w, _h = self.s.geometry(first)
        self.s.run(["xdotool", "mousemove", "--sync", str(x + 30), str(y + 30)])
        self.s.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        wait_until(lambda: self.s.windows(PIN) == [second], what="only the second pin left")


if __name__ == "__main__":
    main()
