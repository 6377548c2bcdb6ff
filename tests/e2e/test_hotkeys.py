"""Global shortcuts in the real program: another X client holding one, and presses that work."""
import ctypes
import glob
import json
import os
import time

from harness import KelvoTestCase, main, wait_until

SHIFT_MASK, MOD1_MASK = 1, 8  # Alt is Mod1 on Xvfb's keyboard map
XK_X, XK_Q, XK_PRINT = 0x78, 0x71, 0xff61


class OtherApp:
    """Another X client that grabs a key combination on the root window, as another program would."""

    def __init__(self, display, keysym, modifiers):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display)
        root = x11.XDefaultRootWindow(self.display)
        code = x11.XKeysymToKeycode(self.display, keysym)
        x11.XGrabKey(self.display, code, modifiers, root, 1, 1, 1)  # owner events, async, async
        x11.XSync(self.display, 0)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


def shots_shown(session):
    """How many times an editor page received a picture ("shot_info" answered with a shot)."""
    return sum(1 for answer in session.answers("shot_info") if answer.startswith("{"))


def last_state(session):
    """The last state report the program gave, as a dict."""
    answers = [a for a in session.answers("get_state") if not a.startswith("error: ")]
    return json.loads(answers[-1]) if answers else None


class HeldShortcut(KelvoTestCase):
    def test_a_shortcut_held_by_another_program_is_not_ok(self):
        other = OtherApp(self.s.display, XK_X, MOD1_MASK | SHIFT_MASK)
        self.addCleanup(other.close)
        process = self.start_ready()
        state = last_state(self.s)
        self.assertFalse(state["shotOk"], state)
        self.assertTrue(state["fullOk"], state)
        self.assertAlive(process)

        # The held combination does nothing for us; the full-screen shortcut still works.
        self.s.key("alt+shift+x")
        self.s.key("shift+Print")
        saved = wait_until(lambda: glob.glob(self.s.path("home", "Pictures", "Kelvo", "Kelvo *.png")),
                           what="a full-screen save")
        self.assertEqual(len(saved), 1)
        self.assertEqual(shots_shown(self.s), 0)


class Recording(KelvoTestCase):
    def test_keys_another_program_holds_reach_the_recorder_which_says_so(self):
        # While a field records, the app window holds the keyboard: another program's grab
        # would otherwise take the key and the field would wait without a word.
        other = OtherApp(self.s.display, XK_Q, MOD1_MASK | SHIFT_MASK)
        self.addCleanup(other.close)
        self.start_ready()
        window = self.s.wait_for_window("Kelvo")
        self.s.activate(window)
        self.s.click_in(window, 6, 6)
        # Options (the second control), its Hotkeys tab, then the screenshot shortcut's field.
        self.s.run(["xdotool", "key", "--delay", "80", "Tab", "Tab", "Return", "Right", "Tab", "Tab"])
        self.s.wait_for_call("pause_hotkeys", "main")
        self.s.key("alt+shift+q")
        wait_until(lambda: self.s.answers("shortcut_taken"), what="the recorder asking about the keys")
        self.assertEqual(self.s.answers("shortcut_taken"), ["true"])
        self.assertEqual(self.s.answers("save_settings"), [])

        # Keys nobody holds are recorded and saved as ever.
        self.s.key("ctrl+alt+k")
        wait_until(lambda: self.s.answers("save_settings"), what="the new shortcut saved")
        self.assertEqual(self.s.answers("shortcut_taken"), ["true", "false"])
        with open(self.s.settings_path(), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["shotKey"], "Ctrl+Alt+K")


class Presses(KelvoTestCase):
    def test_the_screenshot_shortcut_starts_a_shot(self):
        process = self.start_ready("--hidden")
        self.s.key("alt+shift+x")
        wait_until(lambda: shots_shown(self.s), what="a shot in the editor page")
        self.s.wait_for_call("overlay_ready", "overlay-0")
        editor = self.s.wait_for_window("Kelvo editor")

        # While the editor shows, the shortcut does nothing; once it is closed it works again.
        self.s.key("alt+shift+x")
        time.sleep(1)
        self.assertEqual(shots_shown(self.s), 1)
        self.s.key("Escape", window=editor)
        self.s.wait_no_window("Kelvo editor")
        self.s.key("alt+shift+x")
        wait_until(lambda: shots_shown(self.s) == 2, what="a second shot")
        self.assertAlive(process)


if __name__ == "__main__":
    main()
