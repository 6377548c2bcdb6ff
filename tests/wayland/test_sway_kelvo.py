"""The real program in a headless sway session with two outputs: the editor opens over both
with the frozen picture and the keyboard on the focused output, a drag and Ctrl+C put the
marked pixels on the clipboard, Escape closes, `kelvo full` writes the focused output, a sway
key binding that runs `kelvo shot` opens the editor, a delayed shot counts down without the
countdown in its picture, and the pointer setting reaches the compositor. With one output at
scale 2 the editor still covers each output and a copy has that output's own pixels."""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import zlib

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kelvo_process import RunsKelvo  # noqa: E402
from sway_session import OUTPUTS, SwaySession, missing_programs  # noqa: E402

BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
KELVO = os.environ.get("KELVO_BIN", os.path.join(BUILD, "kelvo"))
VIRTUAL_POINTER = os.environ.get("KELVO_VIRTUAL_POINTER", os.path.join(BUILD, "tests", "wayland", "kelvo_virtual_pointer"))


def pattern_png(path, width, height, salt):
    """A picture in which no two pixels of one output, nor of two outputs, are alike: red and
    green count x and y, blue says which 256-pixel block and which output."""
    reds = bytes(x & 255 for x in range(width))
    blocks = {}
    raw = bytearray()
    for y in range(height):
        block = blocks.get(y >> 8)
        if block is None:
            block = blocks[y >> 8] = bytes((((x >> 8) << 3 | (y >> 8)) ^ salt) & 255 for x in range(width))
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = reds, bytes([y & 255]) * width, block
        raw += b"\0" + row

    def chunk(kind, body):
        return len(body).to_bytes(4, "big") + kind + body + zlib.crc32(kind + body).to_bytes(4, "big")
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", width.to_bytes(4, "big") + height.to_bytes(4, "big") + b"\x08\x02\0\0\0")
                + chunk(b"IDAT", zlib.compress(bytes(raw), 1)) + chunk(b"IEND", b""))
    os.chmod(path, 0o644)


def rgb_of(pixbuf):
    """(width, height, RGB bytes without row padding) of a picture."""
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    n = pixbuf.get_n_channels()
    data = pixbuf.get_pixels()
    rows = [data[y * stride:y * stride + width * n] for y in range(height)]
    if n == 4:
        rows = [bytes(b for i, b in enumerate(row) if i % 4 != 3) for row in rows]
    return width, height, b"".join(rows)


def crop(picture, x, y, width, height):
    full_width, _, rgb = picture
    return b"".join(rgb[((y + row) * full_width + x) * 3:((y + row) * full_width + x + width) * 3]
                    for row in range(height))


def pixel(picture, x, y):
    return tuple(crop(picture, x, y, 1, 1))


def differences(picture, other):
    """Where two pictures of one size differ: up to 5 pixel positions and how many differ."""
    width, _, rgb = picture
    found = [i // 3 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != other[2][i:i + 3]]
    return [(i % width, i // width) for i in found[:5]], len(found)


def changed_box(picture, other):
    """(left, top, right, bottom) around what differs between two pictures of one size: the
    rows from row comparisons, the columns from the middle one of those rows."""
    width, height, rgb = picture
    row = width * 3
    rows = [y for y in range(height) if rgb[y * row:(y + 1) * row] != other[2][y * row:(y + 1) * row]]
    if not rows:
        return None
    middle = rows[len(rows) // 2]
    columns = [x for x in range(width) if rgb[middle * row + x * 3:middle * row + x * 3 + 3]
               != other[2][middle * row + x * 3:middle * row + x * 3 + 3]]
    return columns[0], rows[0], columns[-1] + 1, rows[-1] + 1


def wait_until(predicate, timeout=20, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


class SwayKelvoCase(RunsKelvo, unittest.TestCase):
    """A sway session with the pattern pictures on its outputs, a virtual pointer and Kelvo."""
    scales = {}  # output name -> scale, where not 1

    @classmethod
    def setUpClass(cls):
        cls.session = SwaySession()
        cls.addClassCleanup(cls.session.stop)
        cls.home = cls.session.user_folder("kelvo")
        for name in ("config", "data", "cache", "tmp", "out"):
            cls.session.user_folder(os.path.join("kelvo", name))
        cls.kelvo_env = [f"XDG_CONFIG_HOME={cls.home}/config", f"XDG_DATA_HOME={cls.home}/data",
                         f"XDG_CACHE_HOME={cls.home}/cache", f"TMPDIR={cls.home}/tmp", "LANG=C.UTF-8",
                         "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "KELVO_TRACE=1"]
        x = 0
        for salt, (name, o) in enumerate(OUTPUTS.items()):
            # Side by side in the layout's (logical) pixels, whatever each output's scale.
            cls.session.swaymsg("output", name, "scale", str(cls.scales.get(name, 1)), "position", str(x), "0")
            x += o["width"] // cls.scales.get(name, 1)
            image = os.path.join(cls.session.dir, f"{name}.png")
            pattern_png(image, o["width"], o["height"], salt * 0x80)
            cls.session.swaymsg("output", name, "bg", image, "center")
        # Focusing an output would move the pointer there, and the compositor paints the pointer
        # into every copy: it stays where the test puts it.
        cls.session.swaymsg("mouse_warping", "none")
        # The headless seat has no pointer until a device gives it one.
        layout = (max(cls.area(n)[0] + cls.area(n)[2] for n in OUTPUTS), max(cls.area(n)[3] for n in OUTPUTS))
        cls.pointer = subprocess.Popen(cls.session.base + cls.session.env + [VIRTUAL_POINTER, *map(str, layout)],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        cls.addClassCleanup(lambda: (cls.pointer.stdin.close(), cls.pointer.wait(timeout=10)))
        assert cls.pointer.stdout.readline().strip() == b"ready", "no virtual pointer"
        cls.park_pointer()
        cls.desktop = {}
        for name in OUTPUTS:
            # Placed 1:1, so the middle pixel holds its own coordinates in red and green.
            wait_until(lambda: pixel(cls.grim(name), 300, 200)[:2] == (300 & 255, 200), what=f"the picture on {name}")
            cls.desktop[name] = cls.grim(name)
        cls.log_path = os.path.join(cls.home, "kelvo.log")
        cls.kelvo_program, cls.kelvo_cwd = KELVO, cls.home
        cls.addClassCleanup(cls.end_kelvo)
        cls.start_kelvo()

    @classmethod
    def area(cls, name):
        """(x, y, width, height) of an output in the layout's (logical) pixels."""
        o, scale = OUTPUTS[name], cls.scales.get(name, 1)
        x = sum(OUTPUTS[n]["width"] // cls.scales.get(n, 1) for n in list(OUTPUTS)[:list(OUTPUTS).index(name)])
        return x, 0, o["width"] // scale, o["height"] // scale

    @classmethod
    def point(cls, *command):
        cls.pointer.stdin.write((" ".join(map(str, command)) + "\n").encode())
        cls.pointer.stdin.flush()
        assert cls.pointer.stdout.readline().strip() == b"ok", f"the pointer did not {command}"

    @classmethod
    def park_pointer(cls):
        """The compositor paints the pointer into every copy: it waits in HEADLESS-2's last pixel,
        moved there twice so that it has the desktop's own image, whatever it was over before."""
        x, y, width, height = cls.area("HEADLESS-2")
        for d in (1, 0):
            cls.point("move", x + width - 1 - d, y + height - 1 - d)

    @classmethod
    def grim(cls, name):
        """(width, height, RGB bytes) of one output as grim copies it."""
        path = os.path.join(cls.home, "out", f"grim-{name}.ppm")
        cls.session.run("grim", "-t", "ppm", "-o", name, path)
        with open(path, "rb") as f:
            data = f.read()
        header = data.split(maxsplit=4)[:4]
        width, height = int(header[1]), int(header[2])
        return width, height, data[len(data) - width * height * 3:]

    @classmethod
    def physical_origin(cls, name):
        """Where an output's picture goes on the whole desktop: side by side in the layout,
        side by side in physical pixels, each at its own size."""
        names = list(OUTPUTS)
        return sum(cls.desktop[n][0] for n in names[:names.index(name)]), 0

    def whole_desktop(self):
        """`kelvo full --monitor all` on standard output, as (width, height, RGB)."""
        done = self.command("full", "--monitor", "all", "--output", "-")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        loader = GdkPixbuf.PixbufLoader()
        loader.write(done.stdout)
        loader.close()
        return rgb_of(loader.get_pixbuf())

    def assert_whole_desktop_is_each_output_in_its_place(self):
        picture = self.whole_desktop()
        width = max(self.physical_origin(n)[0] + self.desktop[n][0] for n in OUTPUTS)
        height = max(self.physical_origin(n)[1] + self.desktop[n][1] for n in OUTPUTS)
        self.assertEqual(picture[:2], (width, height))
        for name in OUTPUTS:
            x, y = self.physical_origin(name)
            self.assertTrue(crop(picture, x, y, *self.desktop[name][:2]) == self.desktop[name][2],
                            f"{name} is not at {x},{y} with its own pixels")
        return picture

    def tearDown(self):
        if self.kelvo.poll() is not None:
            self.fail(f"Kelvo ended ({self.kelvo.returncode}):\n{self.read_log()[-4000:]}")

    def command(self, *args):
        return self.session.run(*self.kelvo_env, KELVO, *args, check=False, timeout=60)

    def calls_since(self, mark, text):
        return self.read_log()[mark:].count(text)

    def keys(self, *args):
        # The first keys of a new virtual keyboard may be lost: wtype waits before typing.
        self.session.run("wtype", "-s", "300", *args)

    def open_editor(self, how, mark=None):
        mark = len(self.read_log()) if mark is None else mark
        how()
        wait_until(lambda: all(self.calls_since(mark, f"kelvo: overlay_ready from overlay-{i}") for i in (0, 1)),
                   what="both editors to be ready")
        # Each editor covers its whole output: everything outside an area is darkened, up to
        # the corners (a little inside, away from the parked pointer).
        for name in OUTPUTS:
            def covered():
                now, (width, height) = self.grim(name), self.desktop[name][:2]
                return all(pixel(now, x, y) != pixel(self.desktop[name], x, y)
                           for x, y in ((2, 2), (width - 3, 2), (2, height - 3), (width - 3, height - 3)))
            wait_until(covered, what=f"the editor over all of {name}")
        return mark

    def drag(self, *steps):
        """Paced like a hand: the page sees the pointer arrive before the press, and each move."""
        for step in steps:
            self.point(*step)
            time.sleep(0.2)

    def copied_picture(self, mark):
        """Ctrl+C in the editor; the clipboard's PNG as (width, height, RGB) once the editor closed."""
        self.keys("-M", "ctrl", "-k", "c", "-m", "ctrl")
        # A plain area is cut by the program ("copy_area"); a composed picture comes as "copy_shot".
        wait_until(lambda: self.calls_since(mark, "kelvo: copy_area -> ") or self.calls_since(mark, "kelvo: copy_shot -> "),
                   what="the copy")
        self.wait_closed()
        png = self.session.run("wl-paste", "--type", "image/png").stdout
        loader = GdkPixbuf.PixbufLoader()
        loader.write(png)
        loader.close()
        return rgb_of(loader.get_pixbuf())

    def wait_closed(self):
        self.park_pointer()
        for name in OUTPUTS:
            try:
                wait_until(lambda: self.grim(name)[2] == self.desktop[name][2], what=f"{name} without the editor")
            except AssertionError as e:
                raise AssertionError(f"{e}: {differences(self.grim(name), self.desktop[name])}") from None


class KelvoInSway(SwayKelvoCase):
    def test_the_editor_covers_both_outputs_and_the_focused_one_has_the_keys(self):
        self.session.swaymsg("focus", "output", "HEADLESS-2")
        mark = self.open_editor(lambda: self.assertEqual(self.command("shot").returncode, 0))
        log = self.read_log()[mark:]
        for name, o in OUTPUTS.items():
            self.assertIn(f'"width":{o["width"]},"height":{o["height"]}', log.replace(" ", ""), name)
        self.keys("-k", "Escape")
        closed = lambda: [line for line in self.read_log()[mark:].splitlines() if "close_overlays from" in line]
        try:
            wait_until(closed, what="Escape")
        finally:
            self.assertEqual(closed(), ["kelvo: close_overlays from overlay-1"], "Escape went elsewhere than HEADLESS-2")
        self.wait_closed()

    def test_a_drag_over_the_border_and_ctrl_c_copy_the_frozen_pixels(self):
        # The keyboard starts on HEADLESS-2's editor; the press on HEADLESS-1 takes it over.
        self.session.swaymsg("focus", "output", "HEADLESS-2")
        mark = self.open_editor(lambda: self.assertEqual(self.command("shot").returncode, 0))
        # From HEADLESS-1 over the border into HEADLESS-2: the area stays on the monitor where
        # it started, up to its right edge.
        self.drag(("move", 1800, 500), ("press",), ("move", 1850, 550), ("move", 1919, 650), ("move", 2000, 700),
                  ("release",))
        width, height, rgb = self.copied_picture(mark)
        self.assertEqual((width, height), (120, 200))
        self.assertTrue(rgb == crop(self.desktop["HEADLESS-1"], 1800, 500, 120, 200), "the copy is not the marked area")

    def test_full_save_writes_the_focused_output(self):
        for name in ("HEADLESS-2", "HEADLESS-1"):
            self.session.swaymsg("focus", "output", name)
            path = os.path.join(self.home, "out", f"full-{name}.png")
            done = self.command("full", "--output", path)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
            picture = rgb_of(GdkPixbuf.Pixbuf.new_from_file(path))
            self.assertEqual(picture[:2], self.desktop[name][:2], name)
            self.assertTrue(picture[2] == self.desktop[name][2], f"{name}: pixels differ from grim's")

    def test_the_whole_desktop_is_grims_picture_of_it(self):
        picture = self.assert_whole_desktop_is_each_output_in_its_place()
        path = os.path.join(self.home, "out", "grim-all.ppm")
        self.session.run("grim", "-t", "ppm", path)
        with open(path, "rb") as f:
            data = f.read()
        width, height = map(int, data.split(maxsplit=4)[1:3])
        grims = width, height, data[len(data) - width * height * 3:]
        self.assertEqual(picture[:2], grims[:2])
        for name in OUTPUTS:
            x, y = self.physical_origin(name)
            self.assertTrue(crop(picture, x, y, *self.desktop[name][:2]) == crop(grims, x, y, *self.desktop[name][:2]),
                            f"{name} differs from grim's whole picture")
        # Below the shorter output neither has anything: grim leaves it transparent, Kelvo black.
        x, _ = self.physical_origin("HEADLESS-2")
        _, below, _ = self.desktop["HEADLESS-2"]
        self.assertEqual(crop(picture, x, below, 1, 1), b"\0\0\0")

    def test_a_sway_binding_that_runs_kelvo_shot_opens_the_editor(self):
        # sway runs the command with its own environment, which knows nothing of the bus (and
        # reads "," as a command separator: the address goes in a script).
        bus = next(e for e in self.session.env if e.startswith("DBUS_SESSION_BUS_ADDRESS="))
        script = os.path.join(self.home, "shot.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec env '" + "' '".join([bus, *self.kelvo_env]) + f"' '{KELVO}' shot\n")
        os.chmod(script, 0o755)
        self.session.swaymsg("bindsym", "Mod4+Shift+s", "exec", script)
        mark = self.open_editor(lambda: self.keys("-M", "logo", "-M", "shift", "-k", "s", "-m", "shift", "-m", "logo"))
        self.keys("-k", "Escape")
        wait_until(lambda: self.calls_since(mark, "kelvo: close_overlays from "), what="Escape")
        self.wait_closed()


    def test_a_delayed_shot_counts_down_and_the_countdown_is_not_in_its_picture(self):
        self.session.swaymsg("focus", "output", "HEADLESS-1")
        mark = len(self.read_log())
        started = time.monotonic()
        client = subprocess.Popen(self.session.base + self.session.env + self.kelvo_env + [KELVO, "shot", "--delay", "2"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(client.wait, 30)
        # The countdown shows on the focused output before any editor opens.
        def countdown_shown():
            now = self.grim("HEADLESS-1")
            return now if now[2] != self.desktop["HEADLESS-1"][2] else None
        shown = wait_until(countdown_shown, what="the countdown")
        self.assertEqual(self.calls_since(mark, "kelvo: overlay_ready from "), 0, "an editor opened before the countdown")
        self.open_editor(lambda: None, mark)
        self.assertGreaterEqual(time.monotonic() - started, 1.8, "the editor did not wait for the countdown")
        # Marked inside where the countdown was: the frozen picture shows the desktop there.
        left, top, right, bottom = changed_box(shown, self.desktop["HEADLESS-1"])
        x = max(0, min((left + right) // 2 - 40, 1920 - 81))
        y = max(0, min((top + bottom) // 2 - 30, 1080 - 61))
        self.drag(("move", x, y), ("press",), ("move", x + 40, y + 30), ("move", x + 80, y + 60), ("release",))
        width, height, rgb = self.copied_picture(mark)
        self.assertEqual((width, height), (80, 60))
        self.assertTrue(rgb == crop(self.desktop["HEADLESS-1"], x, y, 80, 60), "the countdown is in the picture")

    def test_the_pointer_setting_reaches_the_compositor_and_its_pointer_is_in_the_picture(self):
        # Headless sway draws its pointer in software, into the output's own pixels: every copy
        # holds it, asked for or not. What Kelvo decides is whether it asks for the pointer (the
        # copy request's overlay_cursor, read from the protocol log), and the pointer in the
        # picture must be the compositor's alone, where the pointer is (Wayland does not tell
        # Kelvo, so it paints no arrow of its own).
        self.session.swaymsg("focus", "output", "HEADLESS-1")
        for spot in ((601, 401), (600, 400)):
            self.point("move", *spot)
        self.addCleanup(self.park_pointer)
        with_pointer = self.grim_with_pointer("HEADLESS-1")
        self.assertNotEqual(with_pointer[2], self.desktop["HEADLESS-1"][2], "the compositor draws no pointer here")
        self.addCleanup(self.restart_kelvo, None)
        for wanted in (False, True):
            self.restart_kelvo({"captureCursor": wanted}, ["WAYLAND_DEBUG=client"])
            mark = len(self.read_log())
            path = os.path.join(self.home, "out", f"pointer-{wanted}.png")
            done = self.command("full", "--output", path)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
            asked = set(re.findall(r"capture_output\(new id [^,]+, (\d),", self.read_log()[mark:]))
            self.assertEqual(asked, {str(int(wanted))}, f"overlay_cursor with the setting {wanted}")
            picture = rgb_of(GdkPixbuf.Pixbuf.new_from_file(path))
            self.assertTrue(picture[2] == with_pointer[2],
                            f"not the compositor's pointer alone: {differences(picture, with_pointer)}")

    def test_kelvo_window_offers_the_windows_sway_shows_in_physical_pixels(self):
        # A floating window of another program on HEADLESS-2.
        self.session.swaymsg("focus", "output", "HEADLESS-2")
        self.session.swaymsg("for_window", '[title="kelvo-test-window"]', "floating", "enable")
        window = subprocess.Popen(self.session.base + self.session.env + ["GDK_BACKEND=wayland", "/usr/bin/python3", "-c",
                                  "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; "
                                  "w = Gtk.Window(title='kelvo-test-window'); w.set_default_size(300, 200); "
                                  "w.show_all(); Gtk.main()"])
        def close_window():
            window.terminate()
            window.wait(timeout=10)
        self.addCleanup(close_window)

        def placed():
            found = []
            def walk(node, output=None):
                output = node if node.get("type") == "output" else output
                if node.get("name") == "kelvo-test-window" and node.get("visible"):
                    found.append((output, node))
                for child in node.get("nodes", []) + node.get("floating_nodes", []):
                    walk(child, output)
            walk(json.loads(self.session.swaymsg("-t", "get_tree")))
            return found[0] if found else None
        wait_until(placed, what="the test window")
        self.session.swaymsg('[title="kelvo-test-window"]', "move", "position", "100", "50")
        output, node = wait_until(lambda: (p := placed()) and p[1]["rect"]["x"] - p[0]["rect"]["x"] == 100 and p,
                                  what="the test window moved")
        self.assertEqual(output["name"], "HEADLESS-2")
        # The frame: sway's rect of the window and its title bar above it.
        r, o, title = node["rect"], output["rect"], node["deco_rect"]["height"]
        expected = {"x": r["x"] - o["x"], "y": r["y"] - o["y"] - title, "w": r["width"], "h": r["height"] + title}
        now = self.grim("HEADLESS-2")
        x, y, w = expected["x"], expected["y"], expected["w"]
        self.assertNotEqual(crop(now, x, y, w, 1), crop(self.desktop["HEADLESS-2"], x, y, w, 1), "no frame at its top")
        self.assertEqual(crop(now, x, y - 1, w, 1), crop(self.desktop["HEADLESS-2"], x, y - 1, w, 1), "frame above its top")

        mark = self.open_editor(lambda: self.assertEqual(self.command("window").returncode, 0))
        answers = [json.loads(line[line.index("{"):]) for line in self.read_log()[mark:].splitlines()
                   if line.startswith("kelvo: shot_info -> {")]
        answers = [a for a in answers if (a["width"], a["height"]) == self.desktop["HEADLESS-2"][:2]]
        self.assertTrue(answers, "no shot_info answer for HEADLESS-2's editor:\n" + "\n".join(
            line[:300] for line in self.read_log()[mark:].splitlines() if "shot_info" in line))
        self.assertEqual(answers[-1]["windows"], [expected])
        self.assertTrue(answers[-1]["selectWindow"])
        self.keys("-k", "Escape")
        wait_until(lambda: self.calls_since(mark, "kelvo: close_overlays from "), what="Escape")
        close_window()
        self.wait_closed()

    def test_kelvo_window_without_a_window_list_says_so_and_fails(self):
        # Kelvo started without sway's IPC, as on a desktop that tells nobody where windows are.
        self.addCleanup(self.restart_kelvo, None)
        self.restart_kelvo(None, ["SWAYSOCK="])
        mark = len(self.read_log())
        done = self.command("window")
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr.decode(), "kelvo: Windows cannot be picked on this desktop.\n")
        self.assertEqual(self.calls_since(mark, "overlay_ready"), 0, "an editor opened")

    @classmethod
    def grim_with_pointer(cls, name):
        path = os.path.join(cls.home, "out", f"grim-pointer-{name}.ppm")
        cls.session.run("grim", "-c", "-t", "ppm", "-o", name, path)
        with open(path, "rb") as f:
            data = f.read()
        width, height = map(int, data.split(maxsplit=4)[1:3])
        return width, height, data[len(data) - width * height * 3:]

    def restart_kelvo(self, settings, env=()):
        """Kelvo again, with these settings (None: the defaults) and environment."""
        self.end_kelvo()
        folder = self.session.user_folder(os.path.join("kelvo", "config", "com.maelwick.kelvo"))
        path = os.path.join(folder, "settings.json")
        if settings is None:
            if os.path.exists(path):
                os.remove(path)
        else:
            with open(path, "w") as f:
                json.dump(settings, f)
            os.chmod(path, 0o666)
        self.start_kelvo(env)


class KelvoInSwayMixedScale(SwayKelvoCase):
    scales = {"HEADLESS-2": 2}

    def test_the_editor_covers_each_output_and_a_copy_has_its_physical_pixels(self):
        self.session.swaymsg("focus", "output", "HEADLESS-2")
        mark = self.open_editor(lambda: self.assertEqual(self.command("shot").returncode, 0))
        # 100x80 layout pixels on the scale-2 output are 200x160 of its own.
        x, y, _, _ = self.area("HEADLESS-2")
        self.drag(("move", x + 100, 100), ("press",), ("move", x + 150, 140), ("move", x + 200, 180), ("release",))
        width, height, rgb = self.copied_picture(mark)
        self.assertEqual((width, height), (200, 160))
        self.assertTrue(rgb == crop(self.desktop["HEADLESS-2"], 200, 200, 200, 160),
                        "the copy is not the marked area in the output's own pixels")

    def test_the_whole_desktop_puts_the_outputs_side_by_side_at_their_own_sizes(self):
        # The compositor's own whole picture would resample the scale 1 output to scale 2;
        # Kelvo keeps every output's pixels, the scale 2 one right after the other.
        self.assert_whole_desktop_is_each_output_in_its_place()


if __name__ == "__main__":
    missing = missing_programs() + [p for p in ("wtype", "wl-paste") if not shutil.which(p)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps --test installs them)")
        sys.exit(77)
    unittest.main()
