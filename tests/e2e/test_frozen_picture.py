#!/usr/bin/python3
"""The editor window shows the frozen, darkened picture itself as soon as it is captured, before
its page has the picture (tests/e2e/late_pictures.js hands every picture to the page two seconds
late): Escape closes it at once, input given meanwhile reaches the page once it is ready, and the
page's own picture then looks the same."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP = (200, 100, 50)
DIMMED = (100, 50, 25)  # each colour times 127/255, as the page's half-black darkening gives
PROBE = (40, 700)  # away from the pointer (the capture paints the cursor) and from the bars


class FrozenPicture(KelvoTestCase):
    def pixel(self):
        root = Gdk.Display.open(self.s.display).get_default_screen().get_root_window()
        return tuple(Gdk.pixbuf_get_from_window(root, *PROBE, 1, 1).get_pixels()[:3])

    def frozen_before_the_page(self):
        self.s.key("alt+shift+x")
        wait_until(lambda: self.pixel() == DIMMED, what="the darkened frozen picture")
        return len(self.s.answers("overlay_ready"))

    def test_the_window_shows_the_picture_before_its_page_has_it(self):
        self.s.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP])
        process = self.s.start_kelvo("--hidden", env={"KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "late_pictures.js")})
        self.s.wait_ready()
        self.s.wait_for_call("shot_info", "overlay-0")
        self.assertEqual(self.pixel(), DESKTOP)

        # Escape while only the window's copy shows ends the shot, without waiting for the page.
        self.assertEqual(self.frozen_before_the_page(), 0)
        self.s.key("Escape")
        wait_until(lambda: self.pixel() == DESKTOP, timeout=1.5, what="the editor closed by Escape")
        time.sleep(2.5)  # the late picture arrives for a shot that is over: nothing shows
        self.assertEqual(self.pixel(), DESKTOP)

        # Enter pressed before the page has the picture copies it once the page has it.
        self.assertEqual(self.frozen_before_the_page(), 0)
        self.s.key("Return")
        png = wait_until(lambda: self.s.clipboard("image/png"), what="the picture copied by the held Enter")
        width, height, rows = read_png(png)
        self.assertEqual((width, height), (1280, 800))
        self.assertEqual(rows[PROBE[1]][PROBE[0]][:3], DESKTOP)
        wait_until(lambda: self.pixel() == DESKTOP, what="the editor closed after copying")

        # The page's own darkened picture looks like the window's.
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        time.sleep(1.5)  # the window's copy has gone from under the page by now
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(self.pixel(), DIMMED)), self.pixel())
        self.assertAlive(process)


if __name__ == "__main__":
    main()
