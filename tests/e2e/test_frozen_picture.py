#!/usr/bin/python3
"""The editor window shows the frozen, darkened picture itself as soon as it is captured, before
its page has the picture: a shot whose page never gets its picture still covers the screen with
it, Escape still closes it, and once a page has its picture the screen looks the same."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from harness import KelvoTestCase, main, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP = (200, 100, 50)
DIMMED = (100, 50, 25)  # each colour times 127/255, as the page's half-black darkening gives
PROBE = (40, 700)  # away from the pointer (the capture paints the cursor) and from the bars


class FrozenPicture(KelvoTestCase):
    def pixel(self):
        root = Gdk.Display.open(self.s.display).get_default_screen().get_root_window()
        return tuple(Gdk.pixbuf_get_from_window(root, *PROBE, 1, 1).get_pixels()[:3])

    def test_the_window_shows_the_picture_before_its_page_has_it(self):
        self.s.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP])
        process = self.s.start_kelvo("--hidden", env={"KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "hold_first_picture.js")})
        self.s.wait_ready()
        self.s.wait_for_call("shot_info", "overlay-0")
        self.assertEqual(self.pixel(), DESKTOP)

        # The page's picture is held back: what covers the screen is the window's own copy.
        self.s.key("alt+shift+x")
        wait_until(lambda: self.pixel() == DIMMED, what="the darkened frozen picture")
        self.assertFalse(self.s.answers("overlay_ready"))
        self.s.key("Escape")
        wait_until(lambda: self.pixel() == DESKTOP, what="the editor closed by Escape")

        # A page that gets its picture shows it darkened just the same.
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        wait_until(lambda: all(abs(a - b) <= 1 for a, b in zip(self.pixel(), DIMMED)), timeout=5,
                   what="the page's darkened picture")
        self.s.key("Escape")
        wait_until(lambda: self.pixel() == DESKTOP, what="the editor closed")
        self.assertAlive(process)


if __name__ == "__main__":
    main()
