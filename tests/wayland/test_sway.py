"""The Wayland back-end in a headless sway session with two outputs: screen copy checked
against what grim copies from the same session and against the known backgrounds, the
focused output, and an overlay window covering its output and taking the keys."""
import json
import os
import selectors
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sway_session import OUTPUTS, SwaySession, missing_programs  # noqa: E402

PROBE = os.environ.get("KELVO_WAYLAND_PROBE", os.path.join(os.path.dirname(__file__), "..", "..", "build",
                                                             "tests", "wayland", "kelvo_wayland_probe"))
OVERLAY_PROBE = os.environ.get("KELVO_LAYER_OVERLAY_PROBE")
RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)


def quadrants_png(path, size=64):
    """A PNG whose quarters are red, green (top) and blue, white (bottom): shows any turn or flip."""
    rows = b""
    for y in range(size):
        left, right = (RED, GREEN) if y < size // 2 else (BLUE, WHITE)
        rows += b"\0" + bytes(left) * (size // 2) + bytes(right) * (size // 2)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    os.chmod(path, 0o644)


def pixel(rgb, width, x, y):
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])


class SwayCaptureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = SwaySession()
        cls.addClassCleanup(cls.session.stop)
        cls.folder = cls.session.user_folder("pictures")
        cls.wait_for_backgrounds()

    @classmethod
    def grim(cls, name):
        """(width, height, RGB bytes) of one output as grim copies it."""
        path = os.path.join(cls.folder, f"grim-{name}.ppm")
        cls.session.run("grim", "-t", "ppm", "-o", name, path)
        with open(path, "rb") as f:
            data = f.read()
        # "P6 W H 255" and one whitespace byte, then the pixels (which may start with a space byte).
        header = data.split(maxsplit=4)[:4]
        assert header[0] == b"P6" and header[3] == b"255", data[:20]
        width, height = int(header[1]), int(header[2])
        return width, height, data[len(data) - width * height * 3:]

    @classmethod
    def wait_for_backgrounds(cls, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            seen = {}
            for name, o in OUTPUTS.items():
                width, height, rgb = cls.grim(name)
                seen[name] = pixel(rgb, width, width // 2, height // 2)
            if all(seen[name] == o["colour"] for name, o in OUTPUTS.items()):
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"backgrounds never painted: {seen}")
            time.sleep(0.2)

    def capture(self):
        """The probe's pictures: {name: (geometry dict, RGB bytes)}."""
        done = self.session.run(PROBE, "capture", self.folder)
        pictures = {}
        for line in done.stdout.decode().splitlines():
            geometry = json.loads(line)
            with open(os.path.join(self.folder, geometry["name"] + ".rgba"), "rb") as f:
                rgba = bytearray(f.read())
            self.assertEqual(len(rgba), geometry["width"] * geometry["height"] * 4)
            self.assertTrue(all(a == 255 for a in rgba[3::4]), "alpha is not 255 everywhere")
            del rgba[3::4]
            pictures[geometry["name"]] = (geometry, bytes(rgba))
        return pictures

    def assert_same_as_grim(self, pictures):
        for name, (geometry, rgb) in pictures.items():
            width, height, grim_rgb = self.grim(name)
            self.assertEqual((geometry["width"], geometry["height"]), (width, height), name)
            self.assertTrue(rgb == grim_rgb, f"{name}: pixels differ from grim's")

    def test_both_outputs_placed_and_equal_to_grim(self):
        pictures = self.capture()
        placed = {name: (g["x"], g["y"], g["width"], g["height"], g["scale"]) for name, (g, _) in pictures.items()}
        self.assertEqual(placed, {name: (o["x"], o["y"], o["width"], o["height"], 1) for name, o in OUTPUTS.items()})
        self.assert_same_as_grim(pictures)
        for name, (geometry, rgb) in pictures.items():
            self.assertEqual(pixel(rgb, geometry["width"], 10, geometry["height"] - 10), OUTPUTS[name]["colour"], name)

    def test_focused_output_follows_sway_focus(self):
        for name in ("HEADLESS-2", "HEADLESS-1"):
            self.session.swaymsg("focus", "output", name)
            self.assertEqual(self.session.run(PROBE, "focused").stdout.decode().strip(), name)

    def test_turned_output_at_scale_two_comes_upright_in_physical_pixels(self):
        image = os.path.join(self.session.dir, "quadrants.png")
        quadrants_png(image)
        self.session.swaymsg("output", "HEADLESS-2", "transform", "90", "scale", "2", "bg", image, "stretch")
        try:
            # 1280x1024 turned a quarter is 1024x1280 physical, 512x640 logical at 1920,0.
            deadline = time.monotonic() + 15
            while True:
                width, height, rgb = self.grim("HEADLESS-2")
                if (width, height) == (1024, 1280) and pixel(rgb, width, 256, 320) == RED:
                    break
                self.assertLess(time.monotonic(), deadline, "the turned background never appeared")
                time.sleep(0.2)
            pictures = self.capture()
            geometry, rgb = pictures["HEADLESS-2"]
            # Right after the scale 1 output, as in the layout, at its own size.
            self.assertEqual((geometry["x"], geometry["y"], geometry["width"], geometry["height"], geometry["scale"]),
                             (1920, 0, 1024, 1280, 2))
            self.assertEqual((pictures["HEADLESS-1"][0]["x"], pictures["HEADLESS-1"][0]["scale"]), (0, 1))
            quarters = [pixel(rgb, 1024, x, y) for y in (320, 960) for x in (256, 768)]
            self.assertEqual(quarters, [RED, GREEN, BLUE, WHITE], "the picture is not upright")
            self.assert_same_as_grim(pictures)
        finally:
            self.session.swaymsg("output", "HEADLESS-2", "transform", "normal", "scale", "1",
                                 "bg", "#602040", "solid_color")
            self.wait_for_backgrounds()

    def test_layer_overlay_covers_its_output_and_takes_the_keys(self):
        if not OVERLAY_PROBE:
            self.skipTest("the layer overlay is not built (libgtk-layer-shell-dev)")
        unknown = self.session.run("env", "GDK_BACKEND=wayland", OVERLAY_PROBE, "NOPE-1", "ffffff", check=False)
        # The probe's own last line; GTK may warn before it (sid's GTK about a missing a11y bus).
        said = unknown.stderr.decode().strip().splitlines()
        self.assertEqual((unknown.returncode, said[-1:]), (1, ["There is no output named NOPE-1."]), said)
        colour = (0x30, 0xC0, 0x60)
        window = subprocess.Popen(self.session.base + self.session.env + ["GDK_BACKEND=wayland", OVERLAY_PROBE,
                                                                          "HEADLESS-2", bytes(colour).hex()],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = selectors.DefaultSelector()
        lines.register(window.stdout, selectors.EVENT_READ)

        def next_line(what):
            self.assertTrue(lines.select(timeout=10), f"no {what} from the overlay window")
            return window.stdout.readline().strip()
        try:
            self.assertEqual(next_line("drawing"), "shown", window.stderr.read() if window.poll() is not None else "")
            deadline = time.monotonic() + 10
            while True:
                width, height, rgb = self.grim("HEADLESS-2")
                corners = {pixel(rgb, width, x, y) for x in (0, width - 1) for y in (0, height - 1)}
                if corners == {colour} and pixel(rgb, width, width // 2, height // 2) == colour:
                    break
                self.assertLess(time.monotonic(), deadline, f"the overlay does not cover HEADLESS-2: {corners}")
                time.sleep(0.2)
            width, height, rgb = self.grim("HEADLESS-1")
            self.assertEqual(pixel(rgb, width, width // 2, height // 2), OUTPUTS["HEADLESS-1"]["colour"])
            # Focus is on the other output, yet the overlay has the keyboard to itself.
            self.session.swaymsg("focus", "output", "HEADLESS-1")
            self.session.run("wtype", "-s", "300", "-k", "Escape")
            self.assertEqual(next_line("key"), "key Escape")
        finally:
            window.terminate()
            window.wait(timeout=10)
            window.stdout.close()
            window.stderr.close()


if __name__ == "__main__":
    missing = missing_programs()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps --test installs them)")
        sys.exit(77)
    unittest.main()
