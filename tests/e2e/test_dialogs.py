"""The folder picker runs beside everything else and anything but accept is a cancel."""
import glob
import json
import os
import re

from harness import KelvoTestCase, main, wait_until

OPTIONS = 2  # start page: "Take a screenshot", "Options", ...
CHANGE_FOLDER = 7  # Options, General tab: Back, General, four check boxes, "Change folder"


class FolderPicker(KelvoTestCase):
    def test_escape_cancels_and_the_program_keeps_working_meanwhile(self):
        self.start_ready()
        main_window = self.s.wait_for_window("Kelvo")
        self.s.press_control(main_window, OPTIONS)
        self.s.press_control(main_window, CHANGE_FOLDER)
        # Its title says what it is for; it is dark like the pages (GTK's dark variant).
        dialog = self.s.wait_for_window("Choose the folder for screenshots")
        x, y, _w, h = self.s.geometry(dialog)
        raw = self.s.run(["import", "-window", "root", "-crop", f"1x1+{x + 3}+{y + h - 3}", "+repage", "-depth", "8",
                          "txt:-"])
        rgb = [int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", raw.splitlines()[1]).groups()]
        self.assertLess(sum(rgb) / 3, 100, f"the picker's background {rgb}")

        # While the picker is open the main loop is free: a second start is still served,
        # and the app page, told to show its start view, asks for the state report again.
        reports = len(self.s.answers("get_state"))
        self.assertEqual(self.s.run_kelvo(), 0)
        wait_until(lambda: len(self.s.answers("get_state")) > reports, what="the start view's state report")
        self.assertEqual(self.s.answers("pick_folder"), [])  # the picker is still open

        self.s.run(["xdotool", "windowraise", str(dialog)])
        self.s.key("Escape", window=dialog)
        wait_until(lambda: self.s.answers("pick_folder"), what="the picker's answer")
        self.assertEqual(self.s.answers("pick_folder"), ["null"])
        # The page got its answer: no reply was given up on behind our back.
        self.assertNotIn("CRITICAL", self.s.log("kelvo"))
        self.assertEqual(self.s.answers("save_settings"), [])  # nothing chosen, nothing saved
        self.assertFalse(os.path.exists(self.s.settings_path()))


class UnusableSaveFolder(KelvoTestCase):
    def test_ctrl_s_offers_the_save_dialog_in_the_pictures_folder(self):
        with open(self.s.path("home", "not-a-folder"), "w") as f:
            f.write("x")
        self.s.write_settings(json.dumps({"folder": self.s.path("home", "not-a-folder", "shots")}))
        self.start_ready("--hidden")
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        self.s.drag(300, 260, 400, 310)
        self.s.key("ctrl+s")
        dialog = self.s.wait_for_window("Save")
        self.s.activate(dialog)
        self.s.key("Return")
        pictures = self.s.path("home", "Pictures")
        saved = wait_until(lambda: glob.glob(os.path.join(pictures, "*.png")), what="the file in Pictures")
        self.assertEqual(len(saved), 1)
        self.s.wait_no_window("Kelvo editor")


if __name__ == "__main__":
    main()
