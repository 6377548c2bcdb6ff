"""The app page reaches the outside world: the help page in the browser, the save folder in
the file manager (created first), and the texts the page shows when that fails."""
import json
import os
import re
import urllib.parse

from harness import KELVO_BIN, KelvoTestCase, main, wait_until

# Keyboard order from the page's top corner. Start page: "Take a screenshot", "Options",
# "About", "Help". Options view: "Back", the selected tab, four check boxes, "Change folder",
# "Open folder".
TABS_TO_OPTIONS = 2
TABS_TO_HELP = 4
TABS_TO_OPEN_FOLDER = 8


def site_address():
    """The maker's site the program was built with (the build's KELVO_SITE setting)."""
    cache = os.path.join(os.path.dirname(os.path.abspath(KELVO_BIN)), "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as f:
            found = re.search(r"^KELVO_SITE:STRING=(.*)$", f.read(), re.M)
            if found:
                return found.group(1).rstrip("/")
    except FileNotFoundError:
        pass
    return "https://maelwick.example"


def as_path(opened):
    """An opened folder as a path, whether it came as a file URI or as a path."""
    if opened.startswith("file://"):
        return urllib.parse.unquote(urllib.parse.urlparse(opened).path)
    return opened


class LinksAndFolders(KelvoTestCase):
    def press_from_top(self, window, tabs):
        self.s.activate(window)
        self.s.click_in(window, 6, 6)
        self.s.run(["xdotool", "key", "--delay", "80"] + ["Tab"] * tabs + ["Return"])

    def open_options(self, window):
        self.press_from_top(window, TABS_TO_OPTIONS)

    def test_help_opens_the_makers_help_page(self):
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.press_from_top(window, TABS_TO_HELP)
        wanted = site_address() + "/kelvo-help.html"
        wait_until(lambda: wanted in self.s.opened(), what=f"the opener asked for {wanted}")
        self.assertEqual(self.s.answers("open_link"), ["null"])

    def test_open_folder_creates_the_pictures_folder_and_opens_it(self):
        kelvo_folder = self.s.path("home", "Pictures", "Kelvo")
        self.assertFalse(os.path.exists(kelvo_folder))
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.open_options(window)
        self.press_from_top(window, TABS_TO_OPEN_FOLDER)
        wait_until(lambda: self.s.answers("open_folder"), what="the answer to open_folder")
        self.assertEqual(self.s.answers("open_folder"), ["null"])
        self.assertTrue(os.path.isdir(kelvo_folder))
        wait_until(lambda: [as_path(o) for o in self.s.opened()] == [kelvo_folder],
                   what="the file manager asked for the Kelvo folder")

    def test_a_folder_that_cannot_be_created_is_reported_and_nothing_opens(self):
        blocker = self.s.path("home", "blocker")
        with open(blocker, "w") as f:
            f.write("a file where a folder should go")
        wanted_folder = os.path.join(blocker, "shots")
        self.s.write_settings(json.dumps({"folder": wanted_folder}))
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.open_options(window)
        self.press_from_top(window, TABS_TO_OPEN_FOLDER)
        wait_until(lambda: self.s.answers("open_folder"), what="the answer to open_folder")
        self.assertEqual(self.s.answers("open_folder"),
                         [f"error: Cannot create {wanted_folder}: Not a directory"])
        self.assertEqual(self.s.opened(), [])


if __name__ == "__main__":
    main()
