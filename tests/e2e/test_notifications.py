"""A notification server that never answers holds nothing up."""
import glob

from harness import KelvoTestCase, main, wait_until

ABOUT = 3  # start page: "Take a screenshot", "Options", "About", "Help"


class HungNotificationServer(KelvoTestCase):
    session_options = {"hang_notifications": True}

    def saved(self):
        return glob.glob(self.s.path("home", "Pictures", "Kelvo", "Kelvo *.png"))

    def test_saves_and_windows_carry_on_while_notifications_go_unanswered(self):
        process = self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        self.s.key("shift+Print")
        wait_until(lambda: self.s.notifications(), what="the first notification")
        self.assertTrue(self.s.notifications()[0]["body"].startswith("Saved: "))

        # The server sits on that call; the program neither waits for it nor stays busy.
        self.s.press_control(main_window, ABOUT)
        self.s.wait_for_window("About Kelvo", timeout=10)
        self.s.key("shift+Print")
        wait_until(lambda: len(self.saved()) == 2, what="a second save")
        wait_until(lambda: len(self.s.notifications()) == 2, what="the second notification")
        self.assertAlive(process)


if __name__ == "__main__":
    main()
