#!/usr/bin/python3
"""Two monitors of different sizes side by side: the full-screen save takes the monitor under
the pointer, the editor opens one window over each monitor, and a selection lives on one
monitor at a time."""
import os
import sys
import time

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
        # The notification names the file; the folder is the save folder.
        folder = self.s.path("home", "Pictures", "Kelvo")
        return [os.path.join(folder, n["body"][len("Saved: "):]) for n in self.s.notifications()
                if n["body"].startswith("Saved: ")]

    def test_the_command_line_takes_a_monitor_by_number_or_the_whole_desktop(self):
        self.point_at(100, 100)  # on the left monitor; the one asked for is the right one
        right = self.s.command("full", "--monitor", "1", "--output", "-")
        self.assertEqual(right.returncode, 0, right.stderr)
        loader = GdkPixbuf.PixbufLoader()
        loader.write(right.stdout)
        loader.close()
        self.assertEqual(pixels(loader.get_pixbuf()), part(self.desktop, *RIGHT))

        whole = self.s.command("full", "--monitor", "all", "--output", self.s.path("all.png"))
        self.assertEqual(whole.returncode, 0, whole.stderr)
        picture = GdkPixbuf.Pixbuf.new_from_file(self.s.path("all.png"))
        self.assertEqual((picture.get_width(), picture.get_height()), (2304, 800))
        self.assertEqual(part(picture, *LEFT), part(self.desktop, *LEFT))
        self.assertEqual(part(picture, *RIGHT), part(self.desktop, *RIGHT))
        # Below the shorter monitor is no monitor at all: black.
        self.assertEqual(part(picture, 1280, 768, 1024, 32)[2], bytes([0, 0, 0, 255]) * (1024 * 32))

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

    def open_editors(self):
        """Presses the screenshot shortcut; returns {monitor rectangle: editor window}."""
        self.s.key("alt+shift+x")
        editors = wait_until(lambda: len(self.s.windows("Kelvo editor")) == 2 and self.s.windows("Kelvo editor"), timeout=60,
                             what="two editor windows")
        by_place = lambda: {self.s.geometry(w): w for w in editors}  # noqa: E731
        wait_until(lambda: set(by_place()) == {LEFT, RIGHT}, what="an editor exactly over each monitor")
        return by_place()

    def active_window(self):
        return int(self.s.run(["xdotool", "getactivewindow"], check=False).strip() or 0)

    def test_one_editor_per_monitor_and_the_one_under_the_pointer_has_the_keyboard(self):
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-1")  # both editor pages are loaded and waiting
        # The editor shown last tends to get the keyboard from the window manager: both orders.
        for pointer, focused, label in [((RIGHT[0] + 300, 200), RIGHT, "overlay-1"),
                                        ((LEFT[0] + 300, 200), LEFT, "overlay-0"),
                                        ((RIGHT[0] + 1000, 760), RIGHT, "overlay-1")]:
            with self.subTest(pointer=pointer):
                self.point_at(*pointer)
                shot_start = len(self.s.trace())
                editors = self.open_editors()
                wait_until(lambda: self.active_window() == editors[focused], what="the focus on the editor there")
                # The editor shows its frozen picture before its page is ready and ends the shot
                # itself on an early Escape; the key is meant for the page here.
                wait_until(lambda: f"kelvo: overlay_ready from {label}" in self.s.trace()[shot_start:],
                           what=f"the page of {label} ready")
                seen = len(self.s.trace())
                self.s.key("Escape")  # reaches that editor's page, which closes both
                wait_until(lambda: f"kelvo: close_overlays from {label}" in self.s.trace()[seen:],
                           what=f"close_overlays from {label}")
                self.s.wait_no_window("Kelvo editor")

    def test_a_monitor_turned_off_gets_no_editor_and_one_turned_on_gets_it_back(self):
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-1")
        self.point_at(LEFT[0] + 300, 200)
        self.s.run(["xrandr", "--output", "DUMMY1", "--off"])
        wait_until(lambda: "Monitors: 1" in self.s.run(["xrandr", "--listmonitors"]), what="one monitor")
        seen = len(self.s.trace())
        self.s.key("alt+shift+x")
        editor = self.s.wait_for_window("Kelvo editor")
        wait_until(lambda: self.s.geometry(editor) == LEFT, what="the editor over the left monitor")
        # The second editor hears of the shot, finds no picture for itself and stays hidden.
        wait_until(lambda: "kelvo: shot_info from overlay-1" in self.s.trace()[seen:], what="overlay-1 asking")
        time.sleep(1)
        self.assertEqual(self.s.windows("Kelvo editor"), [editor])
        self.s.key("Escape")
        self.s.wait_no_window("Kelvo editor")

        self.s.run(["xrandr", "--output", "DUMMY1", "--mode", f"kelvo-{RIGHT[2]}x{RIGHT[3]}", "--pos", f"{RIGHT[0]}x0"])
        wait_until(lambda: "Monitors: 2" in self.s.run(["xrandr", "--listmonitors"]), what="two monitors")
        self.open_editors()

    def test_a_selection_on_one_monitor_drops_the_other_and_copies_its_own_pixels(self):
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-1")
        self.point_at(LEFT[0] + 600, 600)
        self.open_editors()
        time.sleep(0.5)  # let both paint
        # The middle of a selection shows the frozen desktop as it was; elsewhere it is darkened.
        left_box, right_box = (LEFT[0] + 330, 310, 40, 30), (RIGHT[0] + 230, 210, 40, 30)
        shown = lambda: self.grab_screen("shown.png")  # noqa: E731
        self.assertNotEqual(part(shown(), *left_box), part(self.desktop, *left_box))

        self.s.drag(LEFT[0] + 200, 200, LEFT[0] + 500, 450)
        wait_until(lambda: part(shown(), *left_box) == part(self.desktop, *left_box), what="the left selection")
        self.s.drag(RIGHT[0] + 100, 100, RIGHT[0] + 400, 350)
        wait_until(lambda: part(shown(), *right_box) == part(self.desktop, *right_box), what="the right selection")
        wait_until(lambda: part(shown(), *left_box) != part(self.desktop, *left_box), what="the left selection gone")

        self.s.key("ctrl+c")
        self.assertEqual(self.clipboard_pixels(), part(self.desktop, RIGHT[0] + 100, 100, 300, 250))
        self.s.wait_no_window("Kelvo editor")

    def clipboard_pixels(self):
        data = wait_until(lambda: self.s.clipboard("image/png"), what="a PNG on the clipboard")
        loader = GdkPixbuf.PixbufLoader.new_with_type("png")
        loader.write(data)
        loader.close()
        return pixels(loader.get_pixbuf())

    def test_at_scale_two_editors_still_cover_their_monitors_and_copy_physical_pixels(self):
        self.s.start_kelvo("--hidden", env={"GDK_SCALE": "2"})
        self.s.wait_for_call("shot_info", "overlay-1")
        self.point_at(RIGHT[0] + 500, 600)
        editors = self.open_editors()  # their rectangles in physical pixels
        wait_until(lambda: self.active_window() == editors[RIGHT], what="the focus on the right editor")
        time.sleep(0.5)
        # Below the bar, which takes two rows on a monitor 512 logical pixels wide; the pointer
        # reaches the page in logical pixels, so the corners are on even physical pixels.
        self.s.drag(RIGHT[0] + 100, 300, RIGHT[0] + 400, 550)
        self.s.key("ctrl+c")
        self.assertEqual(self.clipboard_pixels(), part(self.desktop, RIGHT[0] + 100, 300, 300, 250))


if __name__ == "__main__":
    main()
