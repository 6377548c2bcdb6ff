"""Kelvo in the user's language: with LANG=de_DE.UTF-8 (whether or not the system has that
locale's data) and with LANG=ar, the pages, the window titles, the tray menu, notifications and
command-line errors come from that language's catalogue, and Arabic pages run right to left.
French and Japanese, the languages of po/LINGUAS added last, reach every part the same way."""
import json
import os

from gi.repository import Gio, GLib

from harness import HERE, KelvoTestCase, main, wait_until

MAIN_WINDOW_ABOUT = 3  # start page: "Take a screenshot", "Options", "About", "Help"


class InTheUsersLanguage(KelvoTestCase):
    def start_in(self, lang):
        self.s.env["LANG"] = lang
        self.items_log = self.s.path("sni-items.txt")
        self.s.start_fake(os.path.join(HERE, "fake_sni_watcher.py"), self.items_log)
        self.process = self.s.start_kelvo(env={"KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "page_texts.js"),
                                               "KELVO_DEVTOOLS": "1"})
        self.s.wait_ready()

    def page(self, path):
        """What the page at path reported: its language, direction, title, buttons and keys line."""
        def reported():
            for line in self.s.log("kelvo").splitlines():
                at = line.find("kelvo-texts: ")
                if at >= 0:
                    texts = json.loads(line[at + len("kelvo-texts: "):])
                    if texts["page"] == path:
                        return texts
            return None
        return wait_until(reported, what=f"the texts of {path}")

    def tray_menu(self):
        """The tray menu's labels, as a StatusNotifier host reads them."""
        def registered():
            if not os.path.exists(self.items_log):
                return None
            with open(self.items_log) as f:
                return f.readline().strip()
        item = wait_until(registered, what="the tray item to register")
        bus = Gio.DBusConnection.new_for_address_sync(
            self.s.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        try:
            _revision, (_id, _props, children) = bus.call_sync(
                item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                GLib.Variant("(iias)", (0, -1, ["label"])), GLib.VariantType("(u(ia{sv}av))"),
                Gio.DBusCallFlags.NONE, 5000, None).unpack()
        finally:
            bus.close_sync(None)
        return [props.get("label", "") for _child_id, props, _ in children]

    def saved_notification(self):
        """(summary, body) of the notification after Shift+Print."""
        self.s.key("shift+Print")
        note = wait_until(self.s.notifications, what="a notification")[0]
        return note["summary"], note["body"]

    def test_german(self):
        self.start_in("de_DE.UTF-8")
        app = self.page("/index.html")
        self.assertEqual((app["lang"], app["dir"]), ("de", "ltr"))
        self.assertEqual(app["buttons"][:4], ["Bildschirmfoto aufnehmen", "Einstellungen", "Info", "Hilfe"])
        # Keys as a German keyboard names them; the settings keep "Alt+Shift+X".
        self.assertEqual(app["keys"], "oder drücken Sie Alt+Umschalt+X")
        main_window = self.s.wait_for_window("Kelvo")
        self.s.press_control(main_window, MAIN_WINDOW_ABOUT)
        self.s.wait_for_window("Über Kelvo")
        about = self.page("/about.html")
        self.assertEqual(about["title"], "Über Kelvo")
        self.assertIn("Nutzungsbedingungen", about["buttons"])
        self.assertEqual(self.tray_menu(), [
            "Bildschirmfoto aufnehmen", "Bildschirmfoto in 3 Sekunden", "Letzten Bereich erneut kopieren",
            "Kelvo öffnen", "Einstellungen", "Info", "Hilfe", "", "Beenden"])
        # Each window's title in the user's language: Options, and the editor.
        self.s.press_control(main_window, 2)
        self.assertEqual(self.s.wait_for_window("Kelvo-Optionen"), main_window)
        self.s.key("alt+shift+x")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        self.s.key("Escape", window=self.s.wait_for_window("Kelvo-Editor"))
        self.s.wait_no_window("Kelvo-Editor")
        summary, body = self.saved_notification()
        self.assertEqual(summary, "Bildschirmfoto gespeichert")
        self.assertRegex(body, r"^Gespeichert: Kelvo [^/]*\.png$")

        refused = self.s.command("shot", "--delay", "soon")
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stderr.strip(), "kelvo: --delay erwartet eine Anzahl Sekunden, nicht 'soon'.")
        # Help is the user's too; the manual page, made at build time, stays as it is.
        help_text = self.s.command("--help").stdout.decode()
        self.assertTrue(help_text.startswith("Kelvo nimmt Bildschirmfotos auf."), help_text[:80])
        self.assertIn("\nVerwendung: kelvo [--hidden]\n            kelvo shot [--delay SECONDS]", help_text)
        self.assertIn("\n  -h, --help                Diese Hilfe ausgeben und beenden.\n", help_text)
        self.assertAlive(self.process)

    def test_arabic(self):
        self.start_in("ar")
        app = self.page("/index.html")
        self.assertEqual((app["lang"], app["dir"]), ("ar", "rtl"))
        self.assertEqual(app["buttons"][0], "التقاط لقطة شاشة")
        self.s.press_control(self.s.wait_for_window("Kelvo"), MAIN_WINDOW_ABOUT)
        self.assertEqual(self.page("/about.html")["title"], "حول Kelvo")
        self.assertEqual(self.tray_menu()[-1], "إنهاء")
        summary, body = self.saved_notification()
        self.assertEqual(summary, "حُفظت لقطة الشاشة")
        self.assertRegex(body, r"^حُفظت: Kelvo [^/]*\.png$")
        self.assertAlive(self.process)

    def check_in(self, lang, code, first_button, about_title, quit_label, saved):
        self.start_in(lang)
        app = self.page("/index.html")
        self.assertEqual((app["lang"], app["dir"]), (code, "ltr"))
        self.assertEqual(app["buttons"][0], first_button)
        self.s.press_control(self.s.wait_for_window("Kelvo"), MAIN_WINDOW_ABOUT)
        self.assertEqual(self.page("/about.html")["title"], about_title)
        self.assertEqual(self.tray_menu()[-1], quit_label)
        _summary, body = self.saved_notification()
        self.assertTrue(body.startswith(saved), body)
        self.assertAlive(self.process)

    def test_french(self):
        self.check_in("fr_FR.UTF-8", "fr", "Prendre une capture d’écran", "À propos de Kelvo", "Quitter",
                      "Enregistré\u00a0: Kelvo ")

    def test_japanese(self):
        self.check_in("ja_JP.UTF-8", "ja", "スクリーンショットを撮る", "Kelvo について", "終了", "保存しました: Kelvo ")


if __name__ == "__main__":
    main()
