"""The app and About pages inside the real program: what the start page shows from the settings
file, an Options check box written back to the file, and the About window's version line."""
import json
import os
import subprocess

from harness import HERE, KelvoTestCase, main, wait_until

ACCENT = (0xF2, 0x6A, 0x2E)
PANEL = (0x20, 0x1F, 0x1D)
DIM = (0x8F, 0x8D, 0x89)

DEFAULTS = {
    "notifications": True, "keepSelection": False, "captureCursor": False, "folder": "",
    "shotEnabled": True, "shotKey": "Alt+Shift+X", "fullEnabled": True, "fullKey": "Shift+PrintScreen",
    "format": "png", "quality": 90,
}
SETTINGS_LINES = [
    "{",
    '  "notifications": false,',
    '  "keepSelection": false,',
    '  "captureCursor": false,',
    '  "folder": "",',
    '  "shotEnabled": true,',
    '  "shotKey": "Alt+Shift+X",',
    '  "fullEnabled": true,',
    '  "fullKey": "Shift+PrintScreen",',
    '  "format": "png",',
    '  "quality": 90',
    "}",
]


class Picture:
    """The pixels of a window's client area, read from the screen."""

    def __init__(self, session, window):
        x, y, self.width, self.height = session.geometry(window)
        raw = subprocess.run(["import", "-window", "root", "-crop", f"{self.width}x{self.height}+{x}+{y}",
                              "+repage", "-depth", "8", "rgb:-"],
                             env=session.env, capture_output=True, check=True, timeout=20).stdout
        self.rows = [raw[r * self.width * 3:(r + 1) * self.width * 3] for r in range(self.height)]

    def columns(self, row, colour, tolerance=10):
        """x of every pixel of the row within tolerance of colour."""
        line = self.rows[row]
        return [x for x in range(self.width)
                if all(abs(line[3 * x + i] - colour[i]) <= tolerance for i in range(3))]

    def bands(self, colour, top=0, bottom=None, tolerance=10):
        """Runs of rows holding colour, from top down: [(first row, last row, left x, right x)]."""
        found, current = [], None
        for row in range(top, self.height if bottom is None else bottom):
            xs = self.columns(row, colour, tolerance)
            if xs:
                if current is None:
                    current = [row, row, xs[0], xs[-1]]
                else:
                    current[1], current[2], current[3] = row, min(current[2], xs[0]), max(current[3], xs[-1])
            elif current is not None:
                found.append(tuple(current))
                current = None
        if current is not None:
            found.append(tuple(current))
        return found


class StartPage(KelvoTestCase):
    def keycap_width(self, window):
        # The key cap sits just under the big accent button, filled in the panel colour.
        picture = Picture(self.s, window)
        accent = picture.bands(ACCENT, tolerance=4)
        if not accent:
            return None  # not painted yet
        button = max(accent, key=lambda b: b[3] - b[2])
        caps = picture.bands(PANEL, top=button[1] + 4, bottom=button[1] + 60, tolerance=1)
        return caps[0][3] - caps[0][2] + 1 if caps else None

    def settled_keycap_width(self, window, text):
        """The key cap's width once two looks half a second apart agree: the page may paint
        its first frame before the state report has filled the keys line in."""
        seen = []

        def settled():
            seen.append(self.keycap_width(window))
            return seen[-1] if len(seen) > 1 and seen[-1] is not None and seen[-1] == seen[-2] else None

        return wait_until(settled, interval=0.5, what=f"the key cap of {text}")

    def test_the_keys_line_shows_the_shortcut_of_the_settings_file(self):
        # A key cap in a monospace face grows with its text: the file's 18 characters make it
        # wider than the default's 11 by 7 advances of about 7 pixels.
        widths = {}
        for text in ["Alt+Shift+X", "Ctrl+Alt+Shift+F12"]:
            self.s.write_settings(json.dumps({**DEFAULTS, "shotKey": text}, indent=2))
            self.start_ready()
            window = self.s.wait_for_window("Kelvo")
            widths[text] = self.settled_keycap_width(window, text)
            self.s.stop_kelvo()
        advance = (widths["Ctrl+Alt+Shift+F12"] - widths["Alt+Shift+X"]) / 7
        self.assertTrue(6 <= advance <= 9, widths)

    def test_the_state_report_names_the_sessions_desktop(self):
        # The Hotkeys tab's Print Screen line follows it (the page tests check each text).
        for variable, desktop in [("ubuntu:GNOME", "gnome"), ("KDE", "kde"), (None, "other")]:
            self.s.start_kelvo(env={"XDG_CURRENT_DESKTOP": variable} if variable else None)
            self.s.wait_ready()
            self.assertIn(f'"desktop":"{desktop}"', self.s.answers("get_state")[0], variable)
            self.s.stop_kelvo()


def press_on_start_page(session, window, *keys):
    """Keys from the top of the start page: Tab reaches "Take a screenshot", "Options",
    "About", "Help" in that order, wherever the layout puts them."""
    session.activate(window)
    session.click_in(window, 6, 6)
    session.run(["xdotool", "key", "--delay", "80", *keys])


class OptionsView(KelvoTestCase):
    def test_a_check_box_writes_the_settings_file(self):
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        # Options opens with its General tab focused; the next Tab is its first check box.
        press_on_start_page(self.s, window, "Tab", "Tab", "Return", "Tab", "space")
        wait_until(lambda: self.s.answers("save_settings"), what="the settings change")
        with open(self.s.settings_path(), encoding="utf-8") as f:
            self.assertEqual(f.read(), "\n".join(SETTINGS_LINES))


class AboutWindow(KelvoTestCase):
    def start_measuring(self, window, *selectors):
        """Starts the program with the page probe measuring elements of one window's page."""
        script = self.s.path("probe.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write("const PROBE = " + json.dumps({"mode": "measure", "window": window,
                                                   "selectors": selectors}) + ";\n")
            with open(os.path.join(HERE, "page_probe.js"), encoding="utf-8") as source:
                f.write(source.read())
        self.s.start_kelvo(env={"KELVO_TEST_PAGE_SCRIPT": script, "KELVO_DEVTOOLS": "1"})
        self.s.wait_ready()

    def measured(self):
        """The probe's latest measurement, or None before its first."""
        latest = None
        for line in self.s.log("kelvo").splitlines():
            at = line.find("kelvo-probe: ")
            if at >= 0:
                latest = json.loads(line[at + len("kelvo-probe: "):]).get("measure", latest)
        return latest

    def test_about_shows_the_version_and_escape_hides_it(self):
        self.start_measuring("about", "#version")
        window = self.s.wait_for_window("Kelvo")
        press_on_start_page(self.s, window, "Tab", "Tab", "Tab", "Return")
        about = self.s.wait_for_window("About Kelvo")
        self.s.wait_for_call("show_about", "main")
        self.s.wait_for_page("about")
        self.assertIn('"version":"0.1.0"', self.s.answers("get_state")[0])

        def version_line():
            line = (self.measured() or {}).get("#version")
            return line if line and line["text"] else None

        version = wait_until(version_line, what="the version line filled in")
        self.assertEqual(version["text"], "Version 0.1.0")
        # "Version 0.1.0" in 13 px text is about 90 pixels wide, and on the screen it is drawn
        # in the dimmed colour right there.
        self.assertTrue(60 <= version["width"] <= 130, version)
        left, top = int(version["left"]), int(version["top"])
        right, bottom = left + int(version["width"]), top + int(version["height"])

        def drawn():
            picture = Picture(self.s, about)
            return any(left <= x <= right for row in range(top, min(bottom + 1, picture.height))
                       for x in picture.columns(row, DIM, tolerance=6))

        wait_until(drawn, what="the version line on the screen")

        self.s.key("Escape", window=about)
        self.s.wait_no_window("About Kelvo")
        self.s.wait_for_call("hide_window", "about")


if __name__ == "__main__":
    main()
