"""Presses keys and moves the pointer in a GNOME Shell session through Mutter's remote desktop
service, for the tests.

One remote desktop session lives as long as this process (Mutter ends it when its caller leaves
the bus), so the test keeps one running: it answers "ready" once the session has started, then
reads lines such as "press Escape", "press Super_L+Shift_L+s" (keys held down in order, released
in reverse) or "move -5000 0" (the pointer, relative; the desktop's edges stop it) and answers
"ok" once Mutter has taken every event, or "error: ..." .
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib  # noqa: E402

SERVICE = "org.gnome.Mutter.RemoteDesktop"


def call(bus, path, interface, method, args=None, reply=None):
    return bus.call_sync(SERVICE, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


def keysyms(combination):
    found = []
    for name in combination.split("+"):
        keysym = Gdk.keyval_from_name(name)
        if keysym in (0, 0xFFFFFF):
            raise ValueError(f"no key named {name!r}")
        found.append(keysym)
    return found


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    session = call(bus, "/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", None, "(o)").unpack()[0]
    session_interface = SERVICE + ".Session"
    call(bus, session, session_interface, "Start")
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if len(words) == 2 and words[0] == "press":
                held = keysyms(words[1])
                for keysym, down in [(k, True) for k in held] + [(k, False) for k in reversed(held)]:
                    call(bus, session, session_interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, down)))
            elif len(words) == 3 and words[0] == "move":
                call(bus, session, session_interface, "NotifyPointerMotionRelative",
                     GLib.Variant("(dd)", (float(words[1]), float(words[2]))))
            else:
                raise ValueError(f"unknown request {line.strip()!r}")
            print("ok", flush=True)
        except (ValueError, GLib.Error) as e:
            print(f"error: {e}", flush=True)
    call(bus, session, session_interface, "Stop")


if __name__ == "__main__":
    main()
