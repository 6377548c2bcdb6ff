#!/usr/bin/python3
"""Picking a window in the editor on the real program under openbox: "Window" (key 6) and a
click on a plain window select its frame exactly as openbox drew it (the title bar and borders
that _NET_FRAME_EXTENTS reports included), and the copy is those pixels of the frozen screen."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 800, 600
# The window's inside: an xterm's size at its default font (80×24 cells of 6×13 pixels is
# 484×316 with its padding); the frame's top left corner asked for at (150, 90).
INSIDE = (484, 316)
PLACE = (150, 90)
COLOUR = (0x2a, 0xb0, 0x5e)


class WindowPickTest(KelvoTestCase):
    session_options = {"width": WIDTH, "height": HEIGHT}

    def setUp(self):
        super().setUp()
        # A plaid desktop: a selection off by a pixel shows.
        self.s.run(["xsetroot", "-mod", "5", "7", "-fg", "#ff8000", "-bg", "#0040c0"])
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")  # the editor page is loaded and waiting
        # The window comes once openbox has long settled: one mapped during its start-up
        # may be left unmanaged.
        self.s.start_fake(os.path.join(HERE, "plain_window.py"), "Plain", str(PLACE[0]), str(PLACE[1]),
                          str(INSIDE[0]), str(INSIDE[1]), "#%02x%02x%02x" % COLOUR)
        self.window = self.s.wait_for_window("Plain")

    def grab_screen(self, name):
        path = self.s.path(name)
        self.s.run(["import", "-window", "root", "PNG32:" + path])
        with open(path, "rb") as f:
            return read_png(f.read())[2]

    def frame(self):
        """The window's frame in root coordinates: its inside grown by openbox's extents."""
        x, y, width, height = self.s.geometry(self.window)
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                          self.s.run(["xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS"]))
        self.assertIsNotNone(found, "openbox reports the frame's extents")
        left, right, top, bottom = map(int, found.groups())
        return (x - left, y - top, width + left + right, height + top + bottom), (left, right, top, bottom)

    def test_window_and_a_click_copy_the_window_with_its_frame(self):
        (fx, fy, fw, fh), (left, right, top, bottom) = self.frame()
        self.assertEqual((fx, fy), PLACE, "openbox keeps the asked place")
        self.assertEqual((fw - left - right, fh - top - bottom), INSIDE)
        self.assertGreater(top, left, "openbox draws a title bar")
        desktop = self.grab_screen("desktop.png")

        self.s.key("alt+shift+x")
        self.s.wait_for_window("Kelvo editor")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        info = self.s.answers("shot_info")[-1]
        self.assertIn(f'{{"x":{fx},"y":{fy},"w":{fw},"h":{fh}}}', info.replace(" ", ""))

        self.s.key("6")
        self.s.click(fx + fw // 2, fy + fh // 2)
        self.s.key("ctrl+c")
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        width, height, rows = read_png(data)
        self.assertEqual((width, height), (fw, fh))
        for y in range(height):
            self.assertEqual(rows[y], desktop[fy + y][fx:fx + fw], f"row {y}")
        # The frame is openbox's, the inside is the window's own colour.
        self.assertEqual(rows[top + INSIDE[1] // 2][left + INSIDE[0] // 2], (*COLOUR, 255))
        self.assertNotEqual(rows[top // 2][left + INSIDE[0] // 2], (*COLOUR, 255))
        self.s.wait_no_window("Kelvo editor")

    def test_the_editor_takes_the_keyboard_back_from_a_program_that_took_it(self):
        self.s.key("alt+shift+x")
        editor = self.s.wait_for_window("Kelvo editor")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        active = lambda: self.s.run(["xdotool", "getactivewindow"], check=False).strip()
        wait_until(lambda: active() == str(editor), what="the editor with the keyboard")
        # Another program activates its window (behind the editor, which stays on top).
        self.s.run(["xdotool", "windowactivate", str(self.window)], check=False)
        wait_until(lambda: active() == str(editor), what="the keyboard back in the editor")
        self.s.key("Escape")  # typed, not sent to a window: it reaches whoever has the keyboard
        self.s.wait_no_window("Kelvo editor")

    def test_the_window_command_opens_with_the_window_under_the_pointer_selected(self):
        (fx, fy, fw, fh), _ = self.frame()
        desktop = self.grab_screen("desktop.png")
        self.s.run(["xdotool", "mousemove", str(fx + fw // 2), str(fy + fh // 2)])
        result = self.s.command("window")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.s.wait_for_window("Kelvo editor")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        info = self.s.answers("shot_info")[-1].replace(" ", "")
        self.assertIn('"selectWindow":true', info)
        self.assertIn(f'"pointer":{{"x":{fx + fw // 2}', info)
        self.s.key("ctrl+c")  # no click: the window is selected already
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        width, height, rows = read_png(data)
        self.assertEqual((width, height), (fw, fh))
        for y in range(height):
            self.assertEqual(rows[y], desktop[fy + y][fx:fx + fw], f"row {y}")

    def test_without_a_window_list_window_is_not_offered_and_the_shot_still_works(self):
        # As under a manager that does not follow the freedesktop hints: the list is gone.
        self.s.run(["xprop", "-root", "-remove", "_NET_CLIENT_LIST_STACKING"])
        self.s.key("alt+shift+x")
        self.s.wait_for_window("Kelvo editor")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        info = self.s.answers("shot_info")[-1]
        self.assertIn('"windows":null', info.replace(" ", ""))
        self.assertIn("Windows cannot be picked: the window manager does not list them.", info)
        self.s.key("6")  # does nothing: the shape stays the rectangle
        self.s.drag(100, 80, 260, 200)
        self.s.key("ctrl+c")
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        self.assertEqual(read_png(data)[:2], (160, 120))


if __name__ == "__main__":
    main()
