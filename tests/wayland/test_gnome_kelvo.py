"""The real program in a headless GNOME Shell with two virtual monitors, where screenshots go
through the desktop portal, editors are full-screen windows and the desktop runs the shortcuts:
`kelvo full` saves the monitor's exact pixels (checked against the portal's own answer, taken by
the test) and leaves no portal file behind; `kelvo shot` covers both monitors with full-screen
editors and Escape closes them; "Set up in GNOME" on the Options page (driven by keys) writes
custom keybindings: pressing the one key then opens the editor, the other saves the monitor, even
when the Shell was too busy to let that key go at once. The desktop shows a picture in
which every pixel says where it is (red and green count x and y), so a cut in the wrong place
cannot match."""
import ast
import os
import sys
import threading
import time
import unittest

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gnome_session import MONITORS, GnomeSession, missing_programs  # noqa: E402
from kelvo_process import RunsKelvo  # noqa: E402
from user_session import complete_png  # noqa: E402
from test_sway_kelvo import crop, pattern_png, pixel, rgb_of, wait_until  # noqa: E402

BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
KELVO = os.path.abspath(os.environ.get("KELVO_BIN", os.path.join(BUILD, "kelvo")))
IMAGE_SUFFIXES = (".png", ".jpg", ".jpeg")


def pictures_under(folder):
    return {os.path.join(root, name) for root, _, names in os.walk(folder)
            for name in names if name.lower().endswith(IMAGE_SUFFIXES)}


def samples(monitor, desktop):
    """Points over the whole monitor: a grid reaching its edges, and the brightest pixel of its
    top left (on the first monitor, the top bar's "Activities", which only a full-screen window
    hides)."""
    m = monitor
    points = [(m["x"] + (m["width"] - 1) * i // 8, m["y"] + (m["height"] - 1) * j // 8)
              for i in range(9) for j in range(9)]
    strip = [(x, y) for x in range(m["x"], m["x"] + 300) for y in range(m["y"], m["y"] + 30)]
    points.append(max(strip, key=lambda p: sum(pixel(desktop, *p))))
    return points


def darkened(shown, desktop, point):
    """Whether the editor's darkening (black at half opacity) lies over the desktop's pixel."""
    return all(abs(s - d // 2) <= 2 for s, d in zip(pixel(shown, *point), pixel(desktop, *point)))


def covered_problems(shown, desktop, monitor):
    """Why a monitor is not covered by its editor: a point that shows the desktop itself (where
    darkening would show: not on black), or too few points with the darkened frozen picture (the
    editor's bars cover a few)."""
    points = [p for p in samples(monitor, desktop) if sum(pixel(desktop, *p)) > 30]
    problems = [f"the desktop at {p}" for p in points if pixel(shown, *p) == pixel(desktop, *p)]
    dark = sum(darkened(shown, desktop, p) for p in points)
    if dark < 0.9 * len(points):
        problems.append(f"only {dark} of {len(points)} points darkened")
    return problems


class KelvoInGnome(RunsKelvo, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = GnomeSession()
        cls.addClassCleanup(cls.session.stop)
        cls.out = cls.session.user_folder("out")
        background = os.path.join(cls.session.dir, "background.png")
        pattern_png(background, MONITORS["Meta-0"]["width"], MONITORS["Meta-0"]["height"], 0)
        for key, value in (("picture-options", "centered"), ("picture-uri", "file://" + background)):
            cls.session.run("gsettings", "set", "org.gnome.desktop.background", key, value)
        # Centred 1:1 on the first monitor: its pixel holds its own coordinates.
        wait_until(lambda: pixel(cls.screenshot("background"), 300, 200)[:2] == (300 & 255, 200),
                   what="the desktop's picture")
        cls.desktop = cls.screenshot("desktop")
        # Kelvo keeps the session's settings database (GNOME's keybindings are written there).
        cls.kelvo_env = ["LANG=C.UTF-8", "NO_AT_BRIDGE=1", "KELVO_TRACE=1"]
        cls.log_path = os.path.join(cls.out, "kelvo.log")
        cls.kelvo_program, cls.kelvo_cwd = KELVO, cls.out
        cls.addClassCleanup(cls.end_kelvo)
        cls.start_kelvo()

    @classmethod
    def screenshot(cls, name):
        """(width, height, RGB bytes) of the whole desktop, through the portal."""
        path = os.path.join(cls.out, f"{name}.png")
        cls.session.screenshot(path)
        return rgb_of(GdkPixbuf.Pixbuf.new_from_file(path))

    def tearDown(self):
        if self.kelvo.poll() is not None:
            self.fail(f"Kelvo ended ({self.kelvo.returncode}):\n{self.read_log()[-4000:]}")

    def command(self, *args):
        return self.session.run(*self.kelvo_env, KELVO, *args, check=False, timeout=60)

    def wait_in_log(self, mark, found, what, timeout=30):
        """Waits until found(the log since mark) is true; a failure shows that part of the log."""
        try:
            wait_until(lambda: found(self.read_log()[mark:]), timeout=timeout, what=what)
        except AssertionError as e:
            raise AssertionError(f"{e}; Kelvo's log:\n{self.read_log()[mark:][-3000:]}") from None

    def wait_for_editors(self, mark):
        self.wait_in_log(mark, lambda log: all(f"kelvo: overlay_ready from overlay-{i}" in log for i in (0, 1)),
                         "both editors to be ready")

    def uncovered(self, shown):
        return {name: problems for name, m in MONITORS.items() if (problems := covered_problems(shown, self.desktop, m))}

    def still_covered(self, shown):
        return {name: [p for p in samples(m, self.desktop) if pixel(shown, *p) != pixel(self.desktop, *p)]
                for name, m in MONITORS.items()}

    def close_with_escape(self, mark):
        self.session.press("Escape")
        self.wait_in_log(mark, lambda log: "kelvo: close_overlays from " in log, "Escape to reach an editor")
        try:
            wait_until(lambda: not any(self.still_covered(self.screenshot("closed")).values()), what="the editors to go")
        except AssertionError as e:
            raise AssertionError(f"{e}: not the desktop at {self.still_covered(self.screenshot('closed'))}") from None

    def assert_full_save_is(self, name):
        """`kelvo full` saves monitor name exactly as the portal shows it to the test. The top
        bar's clock may turn meanwhile, so the portal is asked on both sides of the save."""
        path = os.path.join(self.out, f"full-{name}.png")
        before = self.screenshot("before-full")
        done = self.command("full", "--output", path)
        after = self.screenshot("after-full")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        saved = rgb_of(GdkPixbuf.Pixbuf.new_from_file(path))
        m = MONITORS[name]
        self.assertEqual(saved[:2], (m["width"], m["height"]), name)
        self.assertTrue(any(saved[2] == crop(r, m["x"], m["y"], m["width"], m["height"]) for r in (before, after)),
                        f"the save is not the portal's picture of {name}")

    def test_full_save_through_the_portal_is_the_monitor_exactly_and_leaves_no_file(self):
        pictures = pictures_under(self.session.home)
        # Nothing has told Kelvo where the pointer is: the first monitor.
        self.assert_full_save_is("Meta-0")
        self.assertEqual(pictures_under(self.session.home) - pictures, set(), "the portal's file was left behind")

        # The pointer over the second monitor's editor makes that one the monitor the user is on.
        mark = len(self.read_log())
        self.assertEqual(self.command("shot").returncode, 0)
        self.wait_for_editors(mark)
        self.session.move_pointer(-10000, -10000)  # stopped at 0,0 by the first monitor's edges
        # Stays there, away from the points the other tests look at.
        self.session.move_pointer(MONITORS["Meta-1"]["x"] + 280, 300)
        self.close_with_escape(mark)
        self.assert_full_save_is("Meta-1")
        self.assertEqual(pictures_under(self.session.home) - pictures, set(), "the portal's file was left behind")

    def test_shot_covers_each_monitor_with_a_full_screen_editor_and_escape_closes_them(self):
        mark = len(self.read_log())
        self.assertEqual(self.command("shot").returncode, 0)
        self.wait_for_editors(mark)
        log = self.read_log()[mark:].replace(" ", "")
        for name, m in MONITORS.items():
            self.assertIn(f'"width":{m["width"]},"height":{m["height"]}', log, name)
        self.assertEqual(self.uncovered(self.screenshot("editors")), {}, "a monitor is not covered")
        self.close_with_escape(mark)

    def test_set_up_in_gnome_writes_keybindings_that_open_the_editor_and_save_the_monitor(self):
        mark = len(self.read_log())
        # A second start brings the app window forward on its start page. No StatusNotifierWatcher
        # is on the bus (no AppIndicator extension), so the page is told nothing shows the icon.
        self.assertEqual(self.session.run(*self.kelvo_env, KELVO, check=False).returncode, 0)
        self.wait_in_log(mark, lambda log: '"trayIcon":"missing"' in log, "the start page's report")
        time.sleep(1)  # the window is mapped and has the keyboard
        # Backwards from the end of the start page: the tray hint's "Got it" (shown once, and this
        # is the first time), Help, About, Options. Options opens with the General tab focused;
        # the Hotkeys tab then has two switches and two fields before "Set up in GNOME".
        for key in ["Shift_L+Tab"] * 4 + ["Return", "Right"] + ["Tab"] * 5:
            self.session.press(key)
            time.sleep(0.2)
        # The Shell stands still while Kelvo writes, as a busy one does: it lets Shift+Print go only
        # after gsd-media-keys has asked it for the key and been refused. Kelvo writes the key
        # again 1 s later, and gsd-media-keys asks again.
        self.press_holding_the_shell("Return", mark, "kelvo: set_up_desktop_shortcuts from main")
        self.wait_in_log(mark, lambda log: "kelvo: set_up_desktop_shortcuts -> {" in log, "the page to set up the shortcuts")
        set_up = time.monotonic()

        listed = self.session.run("gsettings", "get", "org.gnome.settings-daemon.plugins.media-keys",
                                  "custom-keybindings").stdout.decode().removeprefix("@as ")
        commands = {}
        for path in ast.literal_eval(listed):
            schema = f"org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:{path}"
            get = lambda key: self.session.run("gsettings", "get", schema, key).stdout.decode().strip().strip("'")
            commands[get("command")] = get("binding")
        self.assertEqual(commands, {f"{KELVO} shot": "<Alt><Shift>x", f"{KELVO} full": "<Shift>Print"})

        # Closed first: a shot taken from the app window brings it back when the shot ends.
        self.session.press("Alt_L+F4")
        wait_until(lambda: not any(self.still_covered(self.screenshot("app-closed")).values()),
                   what="the app window to close")
        mark = len(self.read_log())
        self.session.press("Alt_L+Shift_L+x")
        self.wait_for_editors(mark)
        self.close_with_escape(mark)

        # The other key runs `kelvo full`, once Kelvo has written it again.
        time.sleep(max(0.0, set_up + 1.5 - time.monotonic()))
        self.assert_key_saves_the_monitor("Shift_L+Print")

    def press_holding_the_shell(self, key, mark, line):
        """Presses key and holds the Shell still for 0.3 s from the moment the log since mark
        has line."""
        def hold():
            deadline = time.monotonic() + 10
            while line not in self.read_log()[mark:]:
                if time.monotonic() > deadline:
                    return
                time.sleep(0.0005)
            self.session.hold_shell(0.3)
        holder = threading.Thread(target=hold)
        holder.start()
        try:
            self.session.press(key)
        finally:
            holder.join()

    def assert_key_saves_the_monitor(self, keys):
        """Pressing keys makes the pointer's monitor land in Kelvo's save folder, exactly as the
        portal shows it to the test."""
        mark = len(self.read_log())
        pictures = pictures_under(self.session.home)
        before = self.screenshot("before-key-full")
        self.session.press(keys)
        # Kelvo's default save folder: "Kelvo" in the user's pictures folder.
        new_png = lambda: [p for p in pictures_under(self.session.home) - pictures
                           if os.path.basename(os.path.dirname(p)) == "Kelvo" and complete_png(p)]
        self.wait_in_log(mark, lambda _: new_png(), f"the save from {keys}")
        after = self.screenshot("after-key-full")
        saved = rgb_of(GdkPixbuf.Pixbuf.new_from_file(new_png()[0]))
        m = next((m for m in MONITORS.values() if (m["width"], m["height"]) == saved[:2]), None)
        self.assertIsNotNone(m, f"{new_png()[0]} is {saved[:2]}, no monitor's size")
        self.assertTrue(any(saved[2] == crop(r, m["x"], m["y"], m["width"], m["height"]) for r in (before, after)),
                        "the save is not the portal's picture of its monitor")


if __name__ == "__main__":
    missing = missing_programs()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps --test installs them)")
        sys.exit(77)
    unittest.main()
