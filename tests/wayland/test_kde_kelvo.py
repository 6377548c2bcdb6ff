"""The real program in a headless KDE Plasma session (KWin with two virtual outputs), with
Kelvo's installed desktop entry granting it KWin's screenshot service: `kelvo full` saves the
active output exactly through that service; `kelvo shot` opens editors that darken both
outputs, a drag and Ctrl+C copy the frozen pixels and Escape closes; the shortcut portal binds
Kelvo's shortcut, and invoking it opens the editor. Each output shows a picture in which every
pixel says where it is, so a cut in the wrong place or from the wrong output cannot match.

Needs the KDE packages (scripts/deps --test); skipped without them."""
import ast
import os
import select
import shutil
import subprocess
import sys
import time
import unittest

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kde_session import HEIGHT, WIDTH, KdeSession, missing_programs  # noqa: E402
from kelvo_process import RunsKelvo  # noqa: E402
from test_sway_kelvo import crop, pattern_png, pixel, rgb_of, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
BUILD = os.path.join(ROOT, "build")
KELVO = os.path.realpath(os.environ.get("KELVO_BIN", os.path.join(BUILD, "kelvo")))
FAKE_INPUT = os.path.realpath(os.environ.get("KELVO_FAKE_INPUT", os.path.join(BUILD, "tests", "wayland", "kelvo_fake_input")))
OUTPUTS = [(0, 0), (WIDTH, 0)]  # each output's place; both WIDTH x HEIGHT
# evdev codes of the keys the test presses.
KEYS = {"Escape": 1, "Ctrl": 29, "c": 46, "Shift": 42, "Alt": 56, "x": 45}


def desktop_entry(template, program):
    with open(template) as f:
        return f.read().replace("@KELVO_INSTALLED_BINARY@", program)


class KelvoInKde(RunsKelvo, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = KdeSession()
        cls.addClassCleanup(cls.session.stop)
        cls.out = cls.session.user_folder("out")
        # What a package installs (Exec is the program's absolute path: KWin knows a caller by it),
        # and the grant of KWin's fake input to the test's own pointer and keyboard.
        cls.session.install_desktop_entry("com.maelwick.kelvo.desktop",
                                          desktop_entry(os.path.join(ROOT, "data", "com.maelwick.kelvo.desktop.in"), KELVO))
        cls.session.install_desktop_entry("kelvo-test-input.desktop", "\n".join([
            "[Desktop Entry]", "Type=Application", "Name=Kelvo test input", f"Exec={FAKE_INPUT}", "NoDisplay=true",
            "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input", ""]))
        # The test's reference screenshots come from KWin's service too, read by a copy of Python
        # of the test's own (KWin would take Debian's entry for the installed one).
        cls.python = os.path.join(cls.session.dir, "reference-python")
        shutil.copyfile(os.path.realpath(sys.executable), cls.python)
        os.chmod(cls.python, 0o755)
        cls.session.install_desktop_entry("kelvo-test-reference.desktop", "\n".join([
            "[Desktop Entry]", "Type=Application", "Name=Kelvo test reference", f"Exec={cls.python}",
            "NoDisplay=true", "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2", ""]))
        cls.pictures = []
        for salt in range(len(OUTPUTS)):
            path = os.path.join(cls.session.dir, f"output-{salt}.png")
            pattern_png(path, WIDTH, HEIGHT, salt * 0x80)
            cls.pictures.append(rgb_of(GdkPixbuf.Pixbuf.new_from_file(path)))
        cls.shown = cls.spawn_reader(["/usr/bin/python3", os.path.join(HERE, "show_pictures.py"),
                                      *(os.path.join(cls.session.dir, f"output-{i}.png") for i in range(len(OUTPUTS)))],
                                     "shown", env=["GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"])
        cls.input = cls.spawn_reader([FAKE_INPUT], "ready")
        cls.kelvo_env = ["LANG=C.UTF-8", "NO_AT_BRIDGE=1", "KELVO_TRACE=1", "GDK_BACKEND=wayland"]
        cls.log_path = os.path.join(cls.out, "kelvo.log")
        cls.kelvo_program, cls.kelvo_cwd = KELVO, cls.out
        cls.addClassCleanup(cls.end_kelvo)
        cls.start_kelvo()

    @classmethod
    def spawn_reader(cls, command, first_line, env=()):
        """A helper program of the test's, driven by lines; waits for its first line."""
        process = subprocess.Popen(cls.session.base + cls.session.env + list(env) + command, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=cls.session.log)

        def end():
            process.stdin.close()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        cls.addClassCleanup(end)
        started = select.select([process.stdout], [], [], 60)[0]
        line = process.stdout.readline().decode().strip() if started else "no answer in 60 s"
        if line != first_line:
            raise RuntimeError(f"{command[-1]} did not start ({line!r}); the session's log:\n{cls.session.read_log()}")
        return process

    @classmethod
    def send(cls, *words):
        cls.input.stdin.write((" ".join(map(str, words)) + "\n").encode())
        cls.input.stdin.flush()
        answer = cls.input.stdout.readline().decode().strip()
        assert answer == "ok", f"fake input {words}: {answer or 'ended'}"

    def press(self, combination):
        """Keys by name, e.g. "Ctrl+c": held down in order, released in reverse."""
        self.send("key", "+".join(str(KEYS[k]) for k in combination.split("+")))

    def drag(self, *steps):
        """Paced like a hand: the page sees the pointer arrive before the press, and each move."""
        for step in steps:
            self.send(*step)
            time.sleep(0.2)

    @classmethod
    def screen(cls, index):
        """(width, height, RGB bytes) of one output as KWin's service shows it."""
        path = os.path.join(cls.out, f"screen-{index}.ppm")
        cls.session.run(cls.python, os.path.join(HERE, "kwin_capture.py"), *map(str, OUTPUTS[index]),
                        str(WIDTH), str(HEIGHT), path)
        with open(path, "rb") as f:
            data = f.read()
        return WIDTH, HEIGHT, data[len(data) - WIDTH * HEIGHT * 3:]

    def not_darkened(self, index):
        """Points of an output (a grid reaching its edges) where no editor darkens the picture
        (black at half opacity over it)."""
        shown = self.screen(index)
        points = [(WIDTH * i // 8 - i // 8, HEIGHT * j // 8 - j // 8) for i in range(9) for j in range(9)]
        return [p for p in points if any(abs(s - d // 2) > 2 for s, d in zip(pixel(shown, *p), pixel(self.pictures[index], *p)))]

    def tearDown(self):
        if self.kelvo.poll() is not None:
            self.fail(f"Kelvo ended ({self.kelvo.returncode}):\n{self.read_log()[-4000:]}")

    def command(self, *args):
        return self.session.run(*self.kelvo_env, KELVO, *args, check=False, timeout=60)

    def wait_in_log(self, mark, found, what, timeout=30):
        try:
            wait_until(lambda: found(self.read_log()[mark:]), timeout=timeout, what=what)
        except AssertionError as e:
            raise AssertionError(f"{e}; Kelvo's log:\n{self.read_log()[mark:][-3000:]}") from None

    def open_editors(self, how):
        mark = len(self.read_log())
        how()
        self.wait_in_log(mark, lambda log: all(f"kelvo: overlay_ready from overlay-{i}" in log for i in (0, 1)),
                         "both editors to be ready")
        log = self.read_log()[mark:].replace(" ", "")
        self.assertEqual(log.count(f'"width":{WIDTH},"height":{HEIGHT}'), 2, "an editor that is not its output's size")
        # The editors' bars may cover a few points.
        for index in range(len(OUTPUTS)):
            try:
                wait_until(lambda: len(self.not_darkened(index)) < 8, what=f"an editor over all of output {index}")
            except AssertionError as e:
                raise AssertionError(f"{e}: the desktop shows at {self.not_darkened(index)}") from None
        return mark

    def close_with_escape(self, mark):
        self.press("Escape")
        self.wait_in_log(mark, lambda log: "kelvo: close_overlays from " in log, "Escape to reach an editor")
        self.wait_closed()

    def wait_closed(self):
        for index in range(len(OUTPUTS)):
            wait_until(lambda: self.screen(index)[2] == self.pictures[index][2], what=f"output {index} without an editor")

    def test_full_save_is_the_active_output_exactly_through_kwins_service(self):
        for index in (1, 0):
            # KWin's active output follows the pointer.
            x, y = OUTPUTS[index]
            self.send("move", x + 200, y + 300)
            path = os.path.join(self.out, f"full-{index}.png")
            done = self.command("full", "--output", path)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace") + self.read_log()[-3000:])
            saved = rgb_of(GdkPixbuf.Pixbuf.new_from_file(path))
            self.assertEqual(saved[:2], (WIDTH, HEIGHT))
            self.assertTrue(saved[2] == self.pictures[index][2], f"the save is not output {index}'s picture")
        self.assertNotIn('capture road "KWin screenshot service" not offered', self.read_log())

    def test_shot_covers_both_outputs_and_a_drag_with_ctrl_c_copies_the_frozen_pixels(self):
        mark = self.open_editors(lambda: self.assertEqual(self.command("shot").returncode, 0))
        x, y = OUTPUTS[1]
        self.drag(("move", x + 100, y + 120), ("press",), ("move", x + 150, y + 170), ("move", x + 240, y + 220),
                  ("release",))
        self.press("Ctrl+c")
        self.wait_in_log(mark, lambda log: "kelvo: copy_area -> " in log or "kelvo: copy_shot -> " in log, "the copy")
        self.wait_closed()
        png = self.session.run("wl-paste", "--type", "image/png").stdout
        loader = GdkPixbuf.PixbufLoader()
        loader.write(png)
        loader.close()
        width, height, rgb = rgb_of(loader.get_pixbuf())
        self.assertEqual((width, height), (140, 100))
        self.assertTrue(rgb == crop(self.pictures[1], 100, 120, 140, 100), "the copy is not the marked area")

        mark = self.open_editors(lambda: self.assertEqual(self.command("shot").returncode, 0))
        self.close_with_escape(mark)

    def test_the_shortcut_portal_binds_kelvos_shortcut_and_invoking_it_opens_the_editor(self):
        # KWin's shortcut service lists the shortcuts the portal bound for Kelvo.
        def bound():
            found = {}
            components = self.kglobalaccel("/kglobalaccel", "org.kde.KGlobalAccel", "allComponents")
            for path in ast.literal_eval(components.replace("objectpath ", ""))[0]:
                names = self.kglobalaccel(path, "org.kde.kglobalaccel.Component", "shortcutNames")
                for name in ast.literal_eval(names)[0]:
                    found[name] = path
            return found.get("shot") and found
        try:
            shortcuts = wait_until(bound, what="the portal to bind Kelvo's shortcuts")
        except AssertionError as e:
            raise AssertionError(f"{e}; Kelvo's log:\n{self.read_log()[-3000:]}") from None
        self.assertIn("full", shortcuts)
        mark = self.open_editors(lambda: self.kglobalaccel(shortcuts["shot"], "org.kde.kglobalaccel.Component",
                                                           "invokeShortcut", "shot"))
        self.close_with_escape(mark)
        # The keys themselves, as the user presses them (Alt+Shift+X is Kelvo's default).
        mark = self.open_editors(lambda: self.press("Alt+Shift+x"))
        self.close_with_escape(mark)

    def kglobalaccel(self, path, interface, method, *args):
        return self.session.run("gdbus", "call", "--session", "--dest", "org.kde.kglobalaccel", "--object-path", path,
                                "--method", f"{interface}.{method}", *args).stdout.decode().strip()


if __name__ == "__main__":
    missing = missing_programs() + [p for p in (KELVO, FAKE_INPUT) if not os.path.exists(p)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps --test installs the KDE session)")
        sys.exit(77)
    unittest.main()
