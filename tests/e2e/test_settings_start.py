"""A settings file that cannot be used never stops start-up: the defaults take its place, for
the whole file when it cannot be read, else only for the fields whose values are wrong."""
import json

from harness import KelvoTestCase, main, wait_until
from test_app_pages import press_on_start_page

DEFAULTS = {
    "notifications": True, "keepSelection": False, "captureCursor": False, "folder": "",
    "shotEnabled": True, "shotKey": "Alt+Shift+X", "fullEnabled": True, "fullKey": "Shift+PrintScreen",
    "format": "png", "quality": 90,
}

BROKEN = {
    "not JSON": "{\"notifications\": false,",
    "a bare text": "\"notifications\"",
    "not an object": "[1, 2, 3]",
    "binary": "\x00\x01\x02\xff",
}


class BrokenSettingsFile(KelvoTestCase):
    def test_each_broken_file_starts_with_the_defaults_and_is_left_alone(self):
        for case, text in BROKEN.items():
            with self.subTest(case):
                self.fresh_session()
                self.s.write_settings(text)
                process = self.start_ready()
                self.s.wait_for_window("Kelvo")
                answer = wait_until(lambda: self.s.answers("get_state"), what="the state report")[0]
                if answer.startswith("error: Command get_state not found"):
                    self.skipTest("the state report is not part of the program yet")
                self.assertEqual(json.loads(answer)["settings"], DEFAULTS)
                with open(self.s.settings_path(), encoding="utf-8", errors="surrogateescape") as f:
                    self.assertEqual(f.read(), text)  # nothing the user wrote is thrown away
                self.assertEqual(self.s.crash_log(), "")
                self.assertAlive(process)


class OneBadValue(KelvoTestCase):
    def test_keeps_the_good_fields_and_a_change_writes_them_back(self):
        customised = {**DEFAULTS, "notifications": False, "keepSelection": True, "captureCursor": True,
                      "folder": self.s.path("shots"), "shotKey": "Ctrl+Alt+Shift+F12", "fullEnabled": False,
                      "format": "jpg"}
        text = json.dumps({**customised, "quality": 256}, indent=2)
        self.s.write_settings(text)
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        report = json.loads(wait_until(lambda: self.s.answers("get_state"), what="the state report")[0])
        self.assertEqual(report["settings"], customised)  # quality alone is back at 90
        with open(self.s.settings_path(), encoding="utf-8") as f:
            self.assertEqual(f.read(), text)  # not rewritten until the user changes something

        # Options opens with its General tab focused; the next Tab is its first check box,
        # "notifications".
        press_on_start_page(self.s, window, "Tab", "Tab", "Return", "Tab", "space")
        wait_until(lambda: self.s.answers("save_settings"), what="the settings change")
        with open(self.s.settings_path(), encoding="utf-8") as f:
            self.assertEqual(json.load(f), {**customised, "notifications": True})


if __name__ == "__main__":
    main()
