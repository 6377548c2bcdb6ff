#!/usr/bin/python3
"""The editor's newer tools on the real program: a pixelated copy hides the picture under it in
uniform blocks, and the keyboard alone makes an exact copy."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

WIDTH, HEIGHT = 1280, 800


class EditorToolsTest(KelvoTestCase):
    session_options = {"width": WIDTH, "height": HEIGHT}

    def setUp(self):
        super().setUp()
        # A plaid desktop: every 12 px block holds both colours, so its mean is neither.
        self.s.run(["xsetroot", "-mod", "5", "7", "-fg", "#ff8000", "-bg", "#0040c0"])
        path = self.s.path("desktop.png")
        self.s.run(["import", "-window", "root", "PNG32:" + path])
        with open(path, "rb") as f:
            self.desktop = read_png(f.read())[2]
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")

    def open_editor(self):
        self.s.key("alt+shift+x")
        return self.s.wait_for_window("Kelvo editor")

    def clipboard_picture(self):
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        return read_png(data)

    def test_a_pixelated_copy_is_uniform_in_each_block_and_differs_from_the_screen_in_every_block(self):
        self.open_editor()
        self.s.drag(10, 80, 300, 300)  # the selection: 290 by 220 at 10, 80
        self.s.key("k")  # Pixelate
        self.s.drag(40, 100, 220, 250)  # the box: 180 by 150 at 30, 20 in the copy; blocks of 12
        self.s.key("ctrl+c")
        width, height, rows = self.clipboard_picture()
        self.assertEqual((width, height), (290, 220))
        source = lambda x, y: self.desktop[80 + y][10 + x]  # noqa: E731
        for by in range(20, 170, 12):
            for bx in range(30, 210, 12):
                block = [(x, y) for y in range(by, min(by + 12, 170)) for x in range(bx, bx + 12)]
                colours = {rows[y][x] for x, y in block}
                self.assertEqual(len(colours), 1, f"block at {bx},{by} is uniform")
                self.assertTrue(any(rows[y][x] != source(x, y) for x, y in block), f"block at {bx},{by} differs")
        # Around the box the screen is as it was.
        for x, y in [(29, 20), (30, 19), (210, 100), (100, 170)]:
            self.assertEqual(rows[y][x], source(x, y), (x, y))

    def test_c_over_the_magnifier_copies_the_colour_under_the_pointer_as_text(self):
        self.open_editor()
        r, g, b, _a = self.desktop[301][301]
        wanted = f"#{r:02X}{g:02X}{b:02X}".encode()

        # C copies only while the magnifier shows, and it shows once the page has seen the pointer
        # move: on a busy machine that can come after the key, so move and press until it lands.
        def move_and_press():
            for x in (300, 301):
                self.s.run(["xdotool", "mousemove", str(x), "301"])
            self.s.key("c")
            return self.s.clipboard("UTF8_STRING") == wanted

        wait_until(move_and_press, what="the colour text")

    def test_keyboard_only_shortcut_arrows_and_enter_copy_an_exact_box(self):
        self.open_editor()
        keys = (["alt+shift+Left"] * 100 + ["alt+shift+Up"] * 70 + ["alt+Left"] * 3 + ["shift+Right"] * 3
                + ["Down"] * 5 + ["Return"])
        self.s.run(["xdotool", "key", "--delay", "15", *keys])
        width, height, rows = self.clipboard_picture()
        self.assertEqual((width, height), (277, 100))
        for y in range(height):
            self.assertEqual(rows[y], self.desktop[5 + y][30:30 + width], f"row {y}")
        self.s.wait_no_window("Kelvo editor")


if __name__ == "__main__":
    main()
