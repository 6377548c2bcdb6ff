"""The real program in a headless sway session with two outputs: the editor opens over both
with the frozen picture and the keyboard on the focused output, a drag and Ctrl+C put the
marked pixels on the clipboard, Escape closes, `kelvo full` writes the focused output, and a
sway key binding that runs `kelvo shot` opens the editor."""
import os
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


def wait_until(predicate, timeout=20, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


class KelvoInSway(unittest.TestCase):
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
        for salt, (name, o) in enumerate(OUTPUTS.items()):
            image = os.path.join(cls.session.dir, f"{name}.png")
            pattern_png(image, o["width"], o["height"], salt * 0x80)
            cls.session.swaymsg("output", name, "bg", image, "center")
        # Focusing an output would move the pointer there, and the compositor paints the pointer
        # into every copy: it stays where the test puts it.
        cls.session.swaymsg("mouse_warping", "none")
        # The headless seat has no pointer until a device gives it one.
        layout = (max(o["x"] + o["width"] for o in OUTPUTS.values()), max(o["y"] + o["height"] for o in OUTPUTS.values()))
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
        cls.log = open(cls.log_path, "wb")
        cls.kelvo = subprocess.Popen(cls.session.base + cls.session.env + cls.kelvo_env + [KELVO, "--hidden"],
                                     stdout=cls.log, stderr=subprocess.STDOUT, cwd=cls.home)
        cls.addClassCleanup(cls.end_kelvo)
        wait_until(lambda: "kelvo: get_state from main" in cls.read_log(), timeout=60, what="Kelvo to start")

    @classmethod
    def point(cls, *command):
        cls.pointer.stdin.write((" ".join(map(str, command)) + "\n").encode())
        cls.pointer.stdin.flush()
        assert cls.pointer.stdout.readline().strip() == b"ok", f"the pointer did not {command}"

    @classmethod
    def park_pointer(cls):
        """The compositor paints the pointer into every copy: it waits in HEADLESS-2's last pixel,
        moved there twice so that it has the desktop's own image, whatever it was over before."""
        last = OUTPUTS["HEADLESS-2"]
        for d in (1, 0):
            cls.point("move", last["x"] + last["width"] - 1 - d, last["y"] + last["height"] - 1 - d)

    @classmethod
    def end_kelvo(cls):
        cls.kelvo.terminate()
        try:
            cls.kelvo.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.kelvo.kill()
        cls.log.close()

    @classmethod
    def read_log(cls):
        with open(cls.log_path, "rb") as f:
            return f.read().decode(errors="replace")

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

    def open_editor(self, how):
        mark = len(self.read_log())
        how()
        wait_until(lambda: all(self.calls_since(mark, f"kelvo: overlay_ready from overlay-{i}") for i in (0, 1)),
                   what="both editors to be ready")
        # Both editors cover their output: everything outside an area is darkened.
        for name in OUTPUTS:
            wait_until(lambda: self.grim(name)[2] != self.desktop[name][2], what=f"the editor over {name}")
        return mark

    def wait_closed(self):
        self.park_pointer()
        for name in OUTPUTS:
            try:
                wait_until(lambda: self.grim(name)[2] == self.desktop[name][2], what=f"{name} without the editor")
            except AssertionError as e:
                raise AssertionError(f"{e}: {differences(self.grim(name), self.desktop[name])}") from None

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
        # Paced like a hand: the page sees the pointer arrive before the press, and each move.
        for step in (("move", 1800, 500), ("press",), ("move", 1850, 550), ("move", 1919, 650), ("move", 2000, 700),
                     ("release",)):
            self.point(*step)
            time.sleep(0.2)
        self.keys("-M", "ctrl", "-k", "c", "-m", "ctrl")
        # A plain area is cut by the program ("copy_area"); a composed picture comes as "copy_shot".
        wait_until(lambda: self.calls_since(mark, "kelvo: copy_area -> ") or self.calls_since(mark, "kelvo: copy_shot -> "),
                   what="the copy")
        self.wait_closed()
        png = self.session.run("wl-paste", "--type", "image/png").stdout
        loader = GdkPixbuf.PixbufLoader()
        loader.write(png)
        loader.close()
        width, height, rgb = rgb_of(loader.get_pixbuf())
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


if __name__ == "__main__":
    missing = missing_programs() + [p for p in ("wtype", "wl-paste") if not shutil.which(p)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps --test installs them)")
        sys.exit(77)
    unittest.main()
