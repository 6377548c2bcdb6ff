"""The app and About windows: closing hides, About centres and shows, Escape hides it."""
import re
import time

from harness import KelvoTestCase, main, wait_until

# The start page's buttons in keyboard order: "Take a screenshot", "Options", "About", "Help".
OPTIONS = 2
ABOUT = 3


def centre(geometry):
    x, y, w, h = geometry
    return x + w / 2, y + h / 2


def frame(session, window):
    """(x, y, width, height) of a window with its window manager's frame, in root coordinates."""
    x, y, w, h = session.geometry(window)
    extents = session.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
    left, right, top, bottom = (int(n) for n in re.findall(r"\d+", extents.split("=", 1)[1]))
    return x - left, y - top, w + left + right, h + top + bottom


def work_area(session):
    found = re.findall(r"\d+", session.run(["xprop", "-root", "_NET_WORKAREA"]).split("=", 1)[1])
    return tuple(int(n) for n in found[:4])


class CloseHides(KelvoTestCase):
    def test_closing_main_hides_it_and_a_second_start_brings_it_back_unchanged(self):
        process = self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.s.run(["xdotool", "windowmove", "--sync", str(window), "40", "60"])
        before = self.s.geometry(window)
        self.s.close(window)
        self.s.wait_no_window("Kelvo")
        time.sleep(0.5)
        self.assertAlive(process)
        self.assertEqual(self.s.run_kelvo(), 0)
        self.assertEqual(self.s.wait_for_window("Kelvo"), window)  # the same window, not a new one
        self.assertEqual(self.s.geometry(window), before)


class AboutWindow(KelvoTestCase):
    def open_about(self, main_window):
        self.s.press_control(main_window, ABOUT)
        about = self.s.wait_for_window("About Kelvo")
        self.s.wait_for_page("about")  # made when first shown: Escape counts once it has loaded
        return about

    def frame_centre(self, about):
        return centre(frame(self.s, about))

    def wait_centred(self, about):
        """The window with its frame (title bar and borders) in the middle of the work area;
        halving odd sizes may leave half a pixel. A window framed after it was placed is
        moved there once the frame is known, so this waits for that move."""
        wx, wy, ww, wh = work_area(self.s)
        middle = (wx + ww / 2, wy + wh / 2)
        seen = []

        def centred():
            seen.append(self.frame_centre(about))
            return all(abs(a - b) <= 1 for a, b in zip(seen[-1], middle))

        try:
            wait_until(centred, what="the About window with its frame in the centre")
        except AssertionError:
            self.fail(f"the About window's frame centred at {seen[-1]}, not {middle}")

    def test_about_is_centred_shown_and_escape_hides_it(self):
        self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        about = self.open_about(main_window)
        _x, _y, width, height = self.s.geometry(about)
        self.assertEqual((width, height), (380, 400))
        self.wait_centred(about)
        self.assertEqual(self.s.windows("Kelvo"), [main_window])  # the app window stays

        self.s.key("Escape", window=about)
        self.s.wait_no_window("About Kelvo")
        self.assertEqual(self.s.windows("Kelvo"), [main_window])
        self.s.wait_for_call("hide_window", "about")

        # Shown again from hidden, it is centred the same way.
        self.assertEqual(self.open_about(main_window), about)
        self.wait_centred(about)

    def test_about_again_after_a_move_comes_back_centred_and_alone(self):
        self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        about = self.open_about(main_window)
        self.s.run(["xdotool", "windowmove", "--sync", str(about), "10", "10"])
        wait_until(lambda: self.s.geometry(about)[0] < 100, what="the moved About window")
        self.open_about(main_window)
        self.wait_centred(about)
        self.assertEqual(len(self.s.windows("About Kelvo")), 1)


class WindowTitles(KelvoTestCase):
    def test_each_window_names_itself_and_a_shot_from_options_brings_the_window_back_there(self):
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.s.press_control(window, OPTIONS)
        self.assertEqual(self.s.wait_for_window("Kelvo Options"), window)
        self.s.key("alt+shift+x")  # trying the shortcut from the Options page
        editor = self.s.wait_for_window("Kelvo editor")
        self.assertEqual(self.s.windows("Kelvo Options"), [])
        self.s.wait_for_call("overlay_ready", "overlay-0")
        self.s.key("Escape", window=editor)
        # Back as it was, on Options, with the keyboard.
        self.assertEqual(self.s.wait_for_window("Kelvo Options"), window)
        wait_until(lambda: self.s.run(["xdotool", "getactivewindow"]).strip() == str(window),
                   what="the app window active again")
        self.assertEqual(self.s.windows("Kelvo editor"), [])


if __name__ == "__main__":
    main()
