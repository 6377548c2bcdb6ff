#!/usr/bin/python3
"""The editor window shows the frozen, darkened picture itself as soon as it is captured, before
its page has the picture (tests/e2e/late_pictures.js hands every picture to the page four seconds
late): Escape closes it at once, input given meanwhile reaches the page once it is ready, in the
order it was given, and the page's own picture then looks the same."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402

from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP = (200, 100, 50)
DIMMED = (100, 50, 25)  # each colour times 127/255, as the page's half-black darkening gives
PROBE = (40, 700)  # away from the pointer (the capture paints the cursor) and from the bars
# Each colour times 127/255, rounded.
DIM_TABLE = bytes((c * 254 + 255) // 510 for c in range(256))


class FrozenShot(KelvoTestCase):
    """What the tests of a shot whose page gets its picture late share."""

    def pixel(self):
        root = Gdk.Display.open(self.s.display).get_default_screen().get_root_window()
        return tuple(Gdk.pixbuf_get_from_window(root, *PROBE, 1, 1).get_pixels()[:3])

    def frozen_before_the_page(self):
        """Starts a shot and waits for the window's darkened copy, which shows before the page is
        ready; how many times a page was ready before."""
        ready = len(self.s.answers("overlay_ready"))
        self.s.key("alt+shift+x")
        wait_until(lambda: self.pixel() == DIMMED, what="the darkened frozen picture")
        self.assertEqual(len(self.s.answers("overlay_ready")), ready, "the page was ready before the window's copy")
        return ready

    def copied_picture(self, previous=None):
        """The PNG on the clipboard once there is one other than previous: (width, height, rows)."""
        def fresh():
            png = self.s.clipboard("image/png")
            return png if png != previous else None

        png = wait_until(fresh, what="a picture copied")
        return png, read_png(png)


class FrozenPicture(FrozenShot):
    def test_the_window_shows_the_picture_before_its_page_has_it(self):
        self.s.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP])
        process = self.s.start_kelvo("--hidden", env={"KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "late_pictures.js")})
        self.s.wait_ready()
        self.s.wait_for_call("shot_info", "overlay-0")
        self.assertEqual(self.pixel(), DESKTOP)

        # A drag and Ctrl+C given before the page has the picture (the first shot: the view has
        # never had a size) copy the dragged area: the keys must not overtake the drag.
        ready = self.frozen_before_the_page()
        self.s.drag(100, 120, 300, 270)
        self.s.key("ctrl+c")
        self.assertEqual(len(self.s.answers("overlay_ready")), ready, "the input was given before the page was ready")
        dragged, (width, height, rows) = self.copied_picture()
        self.assertEqual((width, height), (200, 150))
        self.assertEqual(rows[0][0][:3], DESKTOP)
        wait_until(lambda: self.pixel() == DESKTOP, what="the editor closed after copying")

        # Escape while only the window's copy shows ends the shot, without waiting for the page.
        self.frozen_before_the_page()
        self.s.key("Escape")
        wait_until(lambda: self.pixel() == DESKTOP, timeout=1.5, what="the editor closed by Escape")
        time.sleep(4.5)  # the late picture arrives for a shot that is over: nothing shows
        self.assertEqual(self.pixel(), DESKTOP)

        # Enter pressed before the page has the picture copies it once the page has it.
        self.frozen_before_the_page()
        self.s.key("Return")
        _png, (width, height, rows) = self.copied_picture(previous=dragged)
        self.assertEqual((width, height), (1280, 800))
        self.assertEqual(rows[PROBE[1]][PROBE[0]][:3], DESKTOP)
        wait_until(lambda: self.pixel() == DESKTOP, what="the editor closed after copying")

        # The page's own darkened picture looks like the window's.
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        time.sleep(1.5)  # the window's copy has gone from under the page by now
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(self.pixel(), DIMMED)), self.pixel())
        self.assertAlive(process)


class DragAroundThePageBecomingReady(FrozenShot):
    """A drag copies exactly the dragged area whether the page becomes ready before the press,
    between the press and the release, or after the release and Ctrl+C."""

    def steps(self):
        """The shot's steps so far, as the program marks them on standard error."""
        return [line.split(" ", 2)[2] for line in self.s.log("kelvo").splitlines() if line.startswith("kelvo-timing: ")]

    def test_each_drag_copies_the_area_dragged(self):
        self.s.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP])
        self.s.start_kelvo("--hidden", env={"KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "late_pictures.js"),
                                            "KELVO_TIMING": "1"})
        self.s.wait_for_call("shot_info", "overlay-0")
        copied = None
        # Each case drags another size: the copies of a plain desktop differ only by their size.
        for ready, x1 in (("before the press", 300), ("between press and release", 280), ("after the release", 260)):
            x0, y0, y1 = 100, 120, 270
            middle = ((x0 + x1) // 2, (y0 + y1) // 2)
            with self.subTest(ready=ready):
                if ready == "before the press":
                    before = len(self.s.answers("overlay_ready"))
                    self.s.key("alt+shift+x")
                    wait_until(lambda: len(self.s.answers("overlay_ready")) > before, what="the page ready")
                    self.s.drag(x0, y0, x1, y1)  # live input, at a hand's pace
                else:
                    before = self.frozen_before_the_page()
                    self.s.run(["xdotool", "mousemove", "--sync", str(x0), str(y0)])
                    self.s.run(["xdotool", "mousedown", "1"])
                    self.s.run(["xdotool", "mousemove", "--sync", *map(str, middle)])
                    if ready == "between press and release":
                        self.assertEqual(len(self.s.answers("overlay_ready")), before, "pressed after the page was ready")
                        # Everything held has reached the page before the rest of the drag comes.
                        mark = "editor: held input passed, a drag goes on"
                        passed = self.steps().count(mark)
                        wait_until(lambda: self.steps().count(mark) > passed, what="the held part of the drag in the page")
                    self.s.run(["xdotool", "mousemove", "--sync", str(x1), str(y1)])
                    self.s.run(["xdotool", "mouseup", "1"])
                self.s.key("ctrl+c")
                if ready == "after the release":
                    self.assertEqual(len(self.s.answers("overlay_ready")), before, "released after the page was ready")
                copied, (width, height, _rows) = self.copied_picture(previous=copied)
                self.assertEqual((width, height), (x1 - x0, y1 - y0))
                wait_until(lambda: self.pixel() == DESKTOP, what="the editor closed after copying")


class FrozenOnTwoMonitors(KelvoTestCase):
    """The window's copy is the picture of its own monitor, pixel for pixel, on every monitor
    and at every scale: each window paints from where its picture was put."""
    session_options = {"monitors": [(1280, 800), (1024, 768)]}

    def rgba_rows(self, top, height):
        """The screen's rows top..top+height as RGBA bytes, rows of the whole desktop width."""
        path = self.s.path("screen.png")
        self.s.run(["import", "-window", "root", "-crop", f"{self.s.width}x{height}+0+{top}", "PNG32:" + path])
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
        stride, width = pixbuf.get_rowstride(), pixbuf.get_width() * 4
        data = pixbuf.get_pixels()
        return b"".join(data[y * stride:y * stride + width] for y in range(pixbuf.get_height()))

    def test_each_window_shows_its_monitors_picture_darkened(self):
        # Noise, so that a picture from the wrong place or scale cannot pass for the right one.
        noise = self.s.path("noise.ppm")
        with open(noise, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.s.width, self.s.height) + os.urandom(self.s.width * self.s.height * 3))
        self.s.run(["display", "-window", "root", noise], check=False)  # says nothing, exits 1
        self.s.run(["xdotool", "mousemove", "20", "20"])  # the cursor is in the picture: keep it out of the rows
        top, height = 300, 400
        desktop = self.rgba_rows(top, height)
        darkened = bytearray(desktop.translate(DIM_TABLE))
        darkened[3::4] = b"\xff" * (len(darkened) // 4)
        for scale in ("1", "2"):
            with self.subTest(scale=scale):
                self.s.start_kelvo("--hidden", env={"GDK_SCALE": scale,
                                                    "KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "late_pictures.js")})
                self.s.wait_for_call("shot_info", "overlay-1")
                ready = len(self.s.answers("overlay_ready"))
                self.s.key("alt+shift+x")
                wait_until(lambda: len(self.s.windows("Kelvo editor")) == 2, what="two editor windows")
                wait_until(lambda: self.rgba_rows(top, height) == darkened, what="both monitors' darkened pictures")
                self.assertEqual(len(self.s.answers("overlay_ready")), ready, "the page was ready before the copy")
                self.s.key("Escape")
                self.s.wait_no_window("Kelvo editor")
                self.s.stop_kelvo()


if __name__ == "__main__":
    main()
