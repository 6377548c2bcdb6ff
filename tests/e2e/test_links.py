"""Links leave the program through the user's default programs (the session's fake opener)."""
import os
from urllib.parse import unquote, urlparse

from harness import KelvoTestCase, main, wait_until

SITE = "https://maelwick.example"
HELP = 4  # start page: "Take a screenshot", "Options", "About", "Help"
OPTIONS = 2
OPEN_FOLDER = 8  # Options, General tab: Back, General, four check boxes, "Change folder", "Open folder"
TERMS, SITE_LINK = 1, 2  # About page: "Terms of use", the site, "OK"


class Links(KelvoTestCase):
    def opened(self, count):
        return wait_until(lambda: len(self.s.opened()) >= count and self.s.opened(), what=f"{count} opened links")

    def test_help_opens_the_help_page_and_about_opens_terms_and_site(self):
        self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        self.s.press_control(main_window, HELP)
        self.assertEqual(self.opened(1), [SITE + "/kelvo-help.html"])

        self.s.press_control(main_window, 3)
        about = self.s.wait_for_window("About Kelvo")
        self.s.press_control(about, TERMS)
        self.opened(2)
        self.s.press_control(about, SITE_LINK)
        self.assertEqual(self.opened(3), [SITE + "/kelvo-help.html", SITE + "/terms.html", SITE])
        self.assertEqual(self.s.windows("About Kelvo"), [about])  # links leave the window as it is

    def test_open_folder_makes_the_pictures_subfolder_and_opens_it(self):
        self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        self.s.press_control(main_window, OPTIONS)
        self.s.press_control(main_window, OPEN_FOLDER)
        folder = self.s.path("home", "Pictures", "Kelvo")
        opened = self.opened(1)[0]
        # A launcher may hand a local folder over as a file: address or as a plain path.
        if urlparse(opened).scheme == "file":
            opened = unquote(urlparse(opened).path)
        self.assertEqual(opened, folder)
        self.assertTrue(os.path.isdir(folder))


if __name__ == "__main__":
    main()
