#!/usr/bin/python3
"""The installed desktop entry as launchers use it: its actions, started the way a dock or a
search starts them, save the screen or open the editor in the running Kelvo; its StartupWMClass
is the class of Kelvo's window; and with the icons installed where the icon theme looks, the
tray item names its symbolic icon to the host."""
import glob
import os
import re
import subprocess

from gi.repository import Gio, GLib

from harness import HERE, KelvoTestCase, main, wait_until

BUILD = os.path.dirname(os.path.abspath(os.environ["KELVO_BIN"]))
ENTRY = "share/applications/com.maelwick.kelvo.desktop"
# Run in a process of its own with the session's environment, as a launcher would run it.
LAUNCH_ACTION = """
import sys
from gi.repository import Gio
Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).launch_action(sys.argv[2], None)
"""


class InstalledEntry(KelvoTestCase):
    def setUp(self):
        super().setUp()
        # Installed into a prefix of the session's, first in its XDG_DATA_DIRS as /usr/local is.
        self.prefix = self.s.path("prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True, stdout=subprocess.DEVNULL)
        self.s.env["XDG_DATA_DIRS"] = os.path.join(self.prefix, "share") + ":" + self.s.env["XDG_DATA_DIRS"]
        self.entry = os.path.join(self.prefix, ENTRY)

    def launch_action(self, action):
        subprocess.run(["/usr/bin/python3", "-c", LAUNCH_ACTION, self.entry, action], env=self.s.env, check=True,
                       timeout=30, stdout=subprocess.DEVNULL)

    def test_each_action_runs_its_command_in_the_running_kelvo(self):
        self.start_ready("--hidden")
        # The action runs the command line, which prints the path rather than notifying.
        self.launch_action("full")
        wait_until(lambda: glob.glob(self.s.path("home", "Pictures", "Kelvo", "Kelvo *.png")), what="the screen saved")
        for action in ("shot", "window"):
            with self.subTest(action):
                self.launch_action(action)
                editor = self.s.wait_for_window("Kelvo editor")
                self.s.key("Escape", window=editor)
                self.s.wait_no_window("Kelvo editor")

    def test_startup_wm_class_is_the_class_of_kelvos_window(self):
        with open(self.entry, encoding="utf-8") as f:
            wm_class = re.search(r"^StartupWMClass=(.+)$", f.read(), re.M).group(1)
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        instance_and_class = re.findall(r'"([^"]*)"', self.s.run(["xprop", "-id", str(window), "WM_CLASS"]))
        self.assertEqual(instance_and_class[1], wm_class)

    def test_the_tray_item_names_its_symbolic_icon_and_goes_by_its_unique_bus_name(self):
        items = self.s.path("sni-items.txt")
        self.s.start_fake(os.path.join(HERE, "fake_sni_watcher.py"), items)
        self.start_ready("--hidden")

        def registered():
            if os.path.exists(items):
                with open(items) as f:
                    return f.readline().strip()
            return None
        item = wait_until(registered, what="the tray item to register")
        self.assertRegex(item, r"^:\d+\.\d+$")
        bus = Gio.DBusConnection.new_for_address_sync(
            self.s.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(bus.close_sync, None)
        [name] = bus.call_sync(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconName")),
                               GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()
        self.assertEqual(name, "com.maelwick.kelvo-symbolic")


if __name__ == "__main__":
    main()
