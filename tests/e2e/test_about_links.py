"""The About page's links open the maker's terms page and site in the default browser."""
from harness import KelvoTestCase, main, wait_until

SITE = "https://maelwick.example"
ABOUT = 3  # start page: "Take a screenshot", "Options", "About", "Help"
TERMS, SITE_LINK = 1, 2  # About page: "Terms of use", the site, "OK"


class AboutLinks(KelvoTestCase):
    def test_terms_and_site_open_in_the_browser_and_the_window_stays(self):
        self.start_ready()
        self.s.press_control(self.s.wait_for_window("Kelvo"), ABOUT)
        about = self.s.wait_for_window("About Kelvo")
        self.s.wait_for_page("about")  # made when first shown: its keys count once it has loaded
        self.s.press_control(about, TERMS)
        wait_until(lambda: self.s.opened(), what="the terms page opened")
        self.s.press_control(about, SITE_LINK)
        wait_until(lambda: len(self.s.opened()) == 2, what="the site opened")
        self.assertEqual(self.s.opened(), [SITE + "/terms.html", SITE])
        self.assertEqual(self.s.windows("About Kelvo"), [about])


if __name__ == "__main__":
    main()
