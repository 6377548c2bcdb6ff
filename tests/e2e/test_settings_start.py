"""A settings file that cannot be used never stops start-up: the defaults take its place."""
import json

from harness import KelvoTestCase, main, wait_until

DEFAULTS = {
    "notifications": True, "keepSelection": False, "captureCursor": False, "folder": "",
    "shotEnabled": True, "shotKey": "Alt+Shift+X", "fullEnabled": True, "fullKey": "Shift+PrintScreen",
    "format": "png", "quality": 90,
}

BROKEN = {
    "not JSON": "{\"notifications\": false,",
    "wrong shape": "{\"notifications\": \"no\", \"quality\": 50}",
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


if __name__ == "__main__":
    main()
