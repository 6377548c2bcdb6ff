#!/usr/bin/python3
"""A plain top-level window for the tests: one solid colour, a given title, inside size and
place (the place asked of the window manager is its frame's top left corner).

    plain_window.py TITLE X Y WIDTH HEIGHT #RRGGBB

Prints "ready" once the window has been drawn, then runs until it is ended."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    title, x, y, width, height, colour = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]

    # The colour as the window's own background: no drawing code, so no cairo bindings needed.
    style = Gtk.CssProvider()
    style.load_from_data(f"window {{ background: {colour}; }}".encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), style,
                                             Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    window = Gtk.Window(title=title)
    window.set_resizable(False)
    inside = Gtk.Box()
    inside.set_size_request(width, height)
    window.add(inside)
    window.move(x, y)  # before the window is shown: a place the user asked for, which the manager keeps
    window.connect("destroy", Gtk.main_quit)
    window.show_all()

    # Ready a moment after the window is on screen, once its first frame has been drawn.
    def wait_until_viewable():
        shown = window.get_window()
        if not (shown and shown.is_viewable()):
            return True
        GLib.timeout_add(300, lambda: print("ready", flush=True))
        return False

    GLib.timeout_add(50, wait_until_viewable)
    Gtk.main()


if __name__ == "__main__":
    main()
