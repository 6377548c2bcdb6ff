"""Takes a screenshot through the desktop portal (non-interactive), as the tests' reference:
moves the portal's file to the path given and prints how long the portal took, in ms.
Exits 1 with the reason when the portal refuses or does not answer."""
import os
import shutil
import sys
import time

from gi.repository import Gio, GLib

TIMEOUT_MS = 20000


def main(destination):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    loop = GLib.MainLoop()
    token = f"kelvo_test_{os.getpid()}"
    sender = bus.get_unique_name()[1:].replace(".", "_")
    answer = {}

    def on_response(_bus, _sender, _path, _interface, _signal, parameters):
        answer["code"], answer["results"] = parameters.unpack()
        loop.quit()
    # Subscribed before asking, so that a quick answer is not missed.
    bus.signal_subscribe("org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response",
                         f"/org/freedesktop/portal/desktop/request/{sender}/{token}", None,
                         Gio.DBusSignalFlags.NONE, on_response)
    start = time.monotonic()
    bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Screenshot",
                  "Screenshot", GLib.Variant("(sa{sv})", ("", {"handle_token": GLib.Variant("s", token),
                                                               "interactive": GLib.Variant("b", False)})),
                  None, Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
    GLib.timeout_add(TIMEOUT_MS, loop.quit)
    loop.run()
    took = (time.monotonic() - start) * 1000
    if answer.get("code") != 0 or "uri" not in answer.get("results", {}):
        sys.exit(f"the portal gave no screenshot: {answer or 'no answer'}")
    shutil.move(GLib.filename_from_uri(answer["results"]["uri"])[0], destination)
    print(f"{took:.1f}")


if __name__ == "__main__":
    main(sys.argv[1])
