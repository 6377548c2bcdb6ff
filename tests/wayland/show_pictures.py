"""Shows pictures full-screen, one a monitor, as the known desktop for the tests:
`show_pictures.py PNG0 PNG1 ...`. Prints "shown" once every window is on screen and stays
until standard input closes."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main(paths):
    display = Gdk.Display.get_default()
    drawn = set()

    def on_mapped(window, _event, index):
        drawn.add(index)
        if len(drawn) == len(paths):
            # Time for the first frames to reach the screen.
            GLib.timeout_add(500, lambda: print("shown", flush=True) or False)
        return False

    for index, path in enumerate(paths):
        window = Gtk.Window()
        window.add(Gtk.Image.new_from_file(path))
        window.connect("map-event", on_mapped, index)
        window.fullscreen_on_monitor(display.get_default_screen(), index)
        window.show_all()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda *_: Gtk.main_quit() or False)
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1:])
