#!/usr/bin/python3
"""The tray icon: a StatusNotifierItem where a host watches for one, an XEmbed icon elsewhere."""
import json
import os
import re
import shutil
import time

from gi.repository import Gio, GLib

from harness import HERE, KelvoTestCase, main, wait_until

MENU = [("Take a screenshot", "standard"), ("Screenshot in 3 seconds", "standard"),
        ("Copy last area again", "standard"), ("Open Kelvo", "standard"), ("Options", "standard"),
        ("About", "standard"), ("Help", "standard"), ("", "separator"), ("Quit", "standard")]


def shot_taken(session):
    """True once a screenshot was stored: an editor page was told its picture's size."""
    return any(answer != "null" for answer in session.answers("shot_info"))


class TrayMenuClient(KelvoTestCase):
    """Starts the program hidden, as with the session, beside a StatusNotifier host, and
    chooses entries of its tray menu."""
    kelvo_env = None

    def setUp(self):
        super().setUp()
        self.items_log = self.s.path("sni-items.txt")
        self.s.start_fake(os.path.join(HERE, "fake_sni_watcher.py"), self.items_log)
        self.before_start()
        self.process = self.s.start_kelvo("--hidden", env=self.kelvo_env)
        self.s.wait_ready()
        self.item = wait_until(self.registered_item, what="the tray item to register")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.s.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(self.bus.close_sync, None)

    def before_start(self):
        pass

    def registered_item(self):
        try:
            with open(self.items_log) as f:
                return f.readline().strip()
        except FileNotFoundError:
            return None

    def call(self, path, interface, method, args, reply="()"):
        return self.bus.call_sync(self.item, path, interface, method, args, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def menu(self, with_enabled=False):
        """[(label, type, id)] of the menu's top level, in order; with_enabled adds whether
        each entry can be chosen."""
        _revision, (_id, _props, children) = self.call(
            "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
            GLib.Variant("(iias)", (0, -1, ["label", "type", "enabled"])), "(u(ia{sv}av))")
        entries = []
        for child in children:
            child_id, props, _ = child
            entry = (props.get("label", ""), props.get("type", "standard"), child_id)
            entries.append(entry + (props.get("enabled", True),) if with_enabled else entry)
        return entries

    def choose(self, label):
        [item_id] = [i for text, _kind, i in self.menu() if text == label]
        self.call("/MenuBar", "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


class StatusNotifierTray(TrayMenuClient):
    def test_item_shows_tooltip_and_its_entries(self):
        tooltip = self.call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "ToolTip")), "(v)")[0]
        self.assertEqual(tooltip[2], "Kelvo")
        pixmaps = self.call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconPixmap")), "(v)")[0]
        self.assertTrue(pixmaps and all(len(p[2]) == p[0] * p[1] * 4 for p in pixmaps))
        self.assertEqual([(text, kind) for text, kind, _ in self.menu()], MENU)
        # Nothing was copied yet: there is no last area to copy again.
        self.assertEqual([text for text, _kind, _id, enabled in self.menu(with_enabled=True) if not enabled],
                         ["Copy last area again"])

    def test_activate_takes_a_screenshot(self):
        self.call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))
        wait_until(lambda: shot_taken(self.s), what="a screenshot")

    def test_about_shows_the_about_window_and_quit_ends_with_status_zero(self):
        self.choose("About")
        self.s.wait_for_window("About Kelvo")
        self.choose("Quit")
        self.assertEqual(self.process.wait(timeout=15), 0)

    def test_screenshot_in_3_seconds_counts_down_first(self):
        chosen = time.monotonic()
        self.choose("Screenshot in 3 seconds")
        self.s.wait_for_window("Kelvo countdown", timeout=5)
        wait_until(lambda: shot_taken(self.s), what="a screenshot")
        self.assertGreaterEqual(time.monotonic() - chosen, 3.0)
        self.assertEqual(self.s.windows("Kelvo countdown"), [])

    def test_copy_last_area_again_is_offered_once_an_area_was_copied(self):
        self.call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))
        self.s.wait_for_window("Kelvo editor")
        self.s.drag(10, 20, 110, 70)
        self.s.key("ctrl+c")
        self.s.wait_no_window("Kelvo editor")
        copied = "Copied. Paste it with Ctrl+V."
        wait_until(lambda: [n["body"] for n in self.s.notifications()].count(copied) == 1, what="the copy")
        wait_until(lambda: all(enabled for *_entry, enabled in self.menu(with_enabled=True)),
                   what="every entry to be on")
        self.choose("Copy last area again")
        wait_until(lambda: [n["body"] for n in self.s.notifications()].count(copied) == 2, what="the copy again")
        self.assertEqual(self.s.windows("Kelvo editor"), [], "no editor")

    def test_a_host_that_restarts_gets_the_item_again(self):
        watcher = [p for name, p in self.s.processes if name == "fake_sni_watcher"][0]
        watcher.terminate()
        watcher.wait()
        self.s.start_fake(os.path.join(HERE, "fake_sni_watcher.py"), self.items_log)
        wait_until(lambda: len(self.registrations()) >= 2, what="a second registration")

    def registrations(self):
        with open(self.items_log) as f:
            return f.read().split()


class AppWindowOpenedLate(TrayMenuClient):
    kelvo_env = {"KELVO_TEST_PAGE_SCRIPT": os.path.join(HERE, "late_view.js"), "KELVO_DEVTOOLS": "1"}

    def before_start(self):
        # A shortcut the page can only know from the state report it reads itself.
        self.s.write_settings(json.dumps({"shotKey": "Ctrl+Alt+Shift+F12"}))

    def views(self):
        return [json.loads(line.split("kelvo-view: ", 1)[1]) for line in self.s.log("kelvo").splitlines()
                if "kelvo-view: " in line]

    def test_options_opens_the_app_window_made_late_in_its_options_view_with_the_current_state(self):
        # A hidden start makes neither app page: nothing has come from them.
        time.sleep(1)
        self.assertFalse([line for line in self.s.trace() if line.endswith((" from main", " from about"))])

        self.choose("Options")
        self.s.wait_for_window("Kelvo Options")
        self.s.wait_for_page("main")
        # The view asked for before the page had loaded is shown once it has, over the start view.
        wait_until(lambda: self.views() and self.views()[-1] == {"view": "options", "shotKey": "Ctrl+Alt+Shift+F12"},
                   what="the Options view with the settings file's shortcut")
        time.sleep(0.5)
        self.assertEqual(self.views()[-1], {"view": "options", "shotKey": "Ctrl+Alt+Shift+F12"})


class XEmbedTray(KelvoTestCase):
    """Without a StatusNotifierItem host, the icon sits in an XEmbed tray (trayer here)."""

    def setUp(self):
        if not shutil.which("trayer"):
            self.skipTest("trayer is not installed (Debian sid has none)")
        super().setUp()
        self.s._spawn("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "64", "--heighttype", "pixel", "--height", "32", "--SetDockType", "true"])
        wait_until(self.tray_window, what="the tray")
        self.process = self.start_ready("--hidden")

    def tray_window(self):
        ids = self.s.run(["xdotool", "search", "--class", "trayer"], check=False).split()
        return int(ids[0]) if ids else None

    def icon_window(self):
        """Our icon's window inside the tray (GTK names it after the program)."""
        for line in self.s.run(["xwininfo", "-root", "-tree"], check=False).splitlines():
            found = re.search(r'"Kelvo": \("kelvo" "kelvo"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
            if found and int(found.group(1)) <= 64:
                return tuple(int(v) for v in found.groups())
        return None

    def icon_centre(self):
        w, h, x, y = wait_until(self.icon_window, what="the icon in the tray")
        return x + w // 2, y + h // 2

    def test_left_click_takes_a_screenshot(self):
        self.s.click(*self.icon_centre())
        wait_until(lambda: shot_taken(self.s), what="a screenshot")

    def test_right_click_shows_the_menu_and_takes_no_shot(self):
        x, y = self.icon_centre()
        self.s.click(x, y, button=3)
        # The menu is a pop-up window of ours; the icon itself is not a visible top-level.
        wait_until(lambda: self.s.run(["xdotool", "search", "--onlyvisible", "--class", "kelvo"], check=False).split(),
                   what="the menu")
        time.sleep(0.5)
        self.assertFalse(shot_taken(self.s), "a right click took a shot")


if __name__ == "__main__":
    main()
