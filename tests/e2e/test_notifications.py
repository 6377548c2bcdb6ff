"""Notifications say what happened, with the picture and its actions where the server offers
them; a notification server that never answers holds nothing up."""
import glob
import os
import urllib.parse

from harness import KelvoTestCase, Session, main, wait_until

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


def as_path(uri):
    return urllib.parse.unquote(urllib.parse.urlparse(uri).path) if uri.startswith("file://") else uri


class WhatTheyShow(KelvoTestCase):
    def saved(self):
        return glob.glob(self.s.path("home", "Pictures", "Kelvo", "Kelvo *.png"))

    def full_save(self):
        self.start_ready("--hidden")
        self.s.key("shift+Print")
        [note] = wait_until(lambda: self.s.notifications(), what="the notification")
        [path] = self.saved()
        return note, path

    def test_a_server_with_images_and_actions_shows_the_picture_and_opens_it_or_its_folder(self):
        for action, wanted in [("open-folder", "folder"), ("open", "file")]:
            with self.subTest(action=action):
                self.fresh_session_with(["--capabilities=body,actions,icon-static", f"--invoke={action}"])
                note, path = self.full_save()
                self.assertEqual((note["summary"], note["body"], note["icon"]),
                                 ("Screenshot saved", "Saved: " + os.path.basename(path), "com.maelwick.kelvo"))
                self.assertEqual(as_path(note["hints"]["image-path"]), path)
                self.assertEqual(note["actions"], ["open", "Open", "open-folder", "Open folder"])
                want = path if wanted == "file" else os.path.dirname(path)
                wait_until(lambda: [as_path(o) for o in self.s.opened()] == [want], what=f"the opener given the {wanted}")

    def test_a_plain_server_gets_neither_image_nor_actions(self):
        note, path = self.full_save()
        self.assertEqual((note["summary"], note["body"]), ("Screenshot saved", "Saved: " + os.path.basename(path)))
        self.assertEqual(note["actions"], [])
        self.assertNotIn("image-path", note["hints"])

    def test_a_copy_says_so_and_command_line_calls_print_instead_of_notifying(self):
        self.start_ready("--hidden")
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        self.s.click(200, 200)  # the whole monitor
        self.s.key("ctrl+c")
        [note] = wait_until(lambda: self.s.notifications(), what="the copy's notification")
        self.assertEqual((note["summary"], note["body"], note["actions"]),
                         ("Screenshot copied", "Copied. Paste it with Ctrl+V.", []))
        for argv in (["full"], ["last", "--copy"], ["last", "--save"]):
            result = self.s.command(*argv)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.strip(), argv)  # the outcome, printed
        self.assertEqual(len(self.saved()), 2)
        self.assertEqual(len(self.s.notifications()), 1)

    def fresh_session_with(self, options):
        self.s.stop()
        self.s = Session(notification_options=options).start()


if __name__ == "__main__":
    main()
