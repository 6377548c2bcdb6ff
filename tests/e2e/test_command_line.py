#!/usr/bin/python3
"""`kelvo` on the command line: help and errors, and commands handed to the running Kelvo,
which the command starts hidden when none runs."""
import json
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KELVO_BIN, KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

WIDTH, HEIGHT = 640, 400
# Where the countdown shows: the bottom-right corner of the monitor (88 pixels, 24 from the edges).
COUNTDOWN = (WIDTH - 24 - 88, HEIGHT - 24 - 88, 88, 88)


class CommandLineTest(KelvoTestCase):
    session_options = {"width": WIDTH, "height": HEIGHT}

    def setUp(self):
        super().setUp()
        # A plaid desktop: a picture shifted by a pixel or with its channels swapped shows.
        self.s.run(["xsetroot", "-mod", "5", "7", "-fg", "#ff8000", "-bg", "#0040c0"])
        self.desktop = self.grab_screen("desktop.png")

    def grab_screen(self, name):
        path = self.s.path(name)
        self.s.run(["import", "-window", "root", "PNG32:" + path])
        with open(path, "rb") as f:
            return read_png(f.read())[2]

    def file_rows(self, path):
        with open(path, "rb") as f:
            return read_png(f.read())

    def assert_refused(self, result, status, first_line):
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.splitlines()[0], first_line)

    def test_help_version_and_what_a_wrong_command_line_prints(self):
        shown = self.s.command("--help")
        self.assertEqual(shown.returncode, 0)
        self.assertEqual(shown.stderr, "")
        text = shown.stdout.decode()
        self.assertTrue(text.startswith("Kelvo takes screenshots."), text)
        for line in ["Usage: kelvo [--hidden]", "       kelvo shot [--delay SECONDS]",
                     "       kelvo last [--copy|--save]"]:
            self.assertIn(line + "\n", text)
        version = self.s.command("--version")
        self.assertEqual((version.returncode, version.stdout), (0, b"kelvo 0.1.0\n"))

        # A wrong form: the reason, then the usage, and status 2.
        unknown = self.s.command("--bogus")
        self.assert_refused(unknown, 2, "kelvo: unknown option '--bogus'.")
        self.assertEqual(unknown.stderr.splitlines()[1], "Usage: kelvo [--hidden]")
        # A wrong value: one line, status 1.
        for args, line in [
            (["shot", "--delay", "-1"], "kelvo: --delay cannot be negative: '-1'."),
            (["shot", "--delay", "soon"], "kelvo: --delay takes a number of seconds, not 'soon'."),
            (["full", "--delay", "86400"], "kelvo: --delay is at most 600 seconds, not '86400'."),
        ]:
            refused = self.s.command(*args)
            self.assert_refused(refused, 1, line)
            self.assertEqual(len(refused.stderr.splitlines()), 1)
        # Nothing was started for any of these.
        self.assertEqual(self.s.kelvo_pids(), [])

    def test_bad_outputs_are_refused_and_nothing_is_overwritten_or_left(self):
        existing = self.s.path("home", "taken.png")
        with open(existing, "wb") as f:
            f.write(b"mine")
        missing = self.s.path("home", "no-such-folder", "a.png")
        self.assert_refused(self.s.command("full", "--output", "taken.png"), 1,
                            f"kelvo: Cannot save {existing}: File exists")
        self.assert_refused(self.s.command("full", "--output", missing), 1,
                            f"kelvo: Cannot save {missing}: the folder {os.path.dirname(missing)} does not exist.")
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), b"mine")
        closed = subprocess.run(f"'{KELVO_BIN}' full --output - >&-", shell=True, env=self.s.env,
                                capture_output=True, timeout=60)
        self.assertEqual(closed.returncode, 1)
        self.assertEqual(closed.stderr.decode(), "kelvo: Cannot write to standard output: it is closed.\n")
        self.assertEqual(self.s.kelvo_pids(), [])
        # A name that is not UTF-8 could not keep its bytes on the way: refused, not renamed.
        latin = self.s.command("full", "--output", b"caf\xe9.png")
        self.assert_refused(latin, 1, f"kelvo: Cannot save {self.s.path('home')}/caf\ufffd.png: "
                                      "the name is not valid UTF-8.")
        self.assertEqual(sorted(os.listdir(self.s.path("home"))), ["Pictures", "taken.png"])
        # Without a display nothing can be started to take the picture: said at once.
        no_display = {k: v for k, v in self.s.env.items() if k != "DISPLAY"}
        for env in [no_display, {**no_display, "DISPLAY": ":9876"}]:
            started = time.monotonic()
            blind = subprocess.run([KELVO_BIN, "full"], env=env, capture_output=True, timeout=60)
            self.assertEqual((blind.returncode, blind.stderr), (1, b"kelvo: no display to take a screenshot of\n"))
            self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(self.s.kelvo_pids(), [])
        # A monitor that does not exist is known only to the running Kelvo (started for it).
        self.assert_refused(self.s.command("full", "--monitor", "3", "--output", "a.png"), 1,
                            "kelvo: There is no monitor 3; this desktop has only monitor 0.")
        self.assertFalse(os.path.exists(self.s.path("home", "a.png")))

    def test_a_path_that_cannot_be_printed_fails_the_command(self):
        for redirect, line in [("> /dev/full", "kelvo: Cannot write to standard output: No space left on device\n"),
                               (">&-", "kelvo: Cannot write to standard output: it is closed.\n")]:
            result = subprocess.run(f"'{KELVO_BIN}' full {redirect}", shell=True, env=self.s.env,
                                    capture_output=True, timeout=90)
            self.assertEqual((result.returncode, result.stderr.decode()), (1, line), redirect)
        # The pictures themselves were saved; only the telling failed.
        self.assertEqual(len(os.listdir(self.s.path("home", "Pictures", "Kelvo"))), 2)

    def test_full_output_file_has_the_screens_pixels_with_kelvo_running_and_without(self):
        # Not running: the command starts Kelvo hidden, then hands the request over.
        first = self.s.command("full", "--output", "first.png")
        self.assertEqual(first.returncode, 0, first.stderr)
        path = self.s.path("home", "first.png")
        self.assertEqual(first.stdout.decode(), path + "\n")
        width, height, rows = self.file_rows(path)
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        self.assertEqual(rows, self.desktop)
        [started] = self.s.kelvo_pids()
        self.assertEqual(self.s.windows("Kelvo"), [], "started hidden")

        # Running: the same Kelvo takes the next one; no notification for a named file.
        second = self.s.command("full", "--output", self.s.path("second.png"))
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(self.file_rows(self.s.path("second.png"))[2], self.desktop)
        self.assertEqual(self.s.kelvo_pids(), [started])
        self.assertEqual(self.s.notifications(), [])

    def test_full_output_dash_writes_a_png_to_standard_output(self):
        self.start_ready("--hidden")
        piped = subprocess.run(f"'{KELVO_BIN}' full --monitor all --output - | wc -c", shell=True, env=self.s.env,
                               capture_output=True, timeout=90)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        picture = self.s.command("full", "--output", "-")
        self.assertEqual(picture.returncode, 0, picture.stderr)
        self.assertEqual(int(piped.stdout), len(picture.stdout))
        width, height, rows = read_png(picture.stdout)
        self.assertEqual((width, height, rows), (WIDTH, HEIGHT, self.desktop))
        # The file it travelled through is gone.
        self.assertEqual([n for n in os.listdir(self.s.path("runtime")) if n.startswith("kelvo-output")], [])

    def test_output_dash_goes_straight_to_the_clients_output_and_no_file_is_left_when_it_is_killed(self):
        self.start_ready("--hidden")
        out = self.s.path("out.png")
        with open(out, "wb") as target:
            client = subprocess.Popen([KELVO_BIN, "full", "--delay", "1", "--output", "-"], env=self.s.env,
                                      stdout=target, stderr=subprocess.DEVNULL)
        self.s.wait_for_window("Kelvo countdown", timeout=10)
        client.kill()
        client.wait()

        def written():
            """The picture, wherever it went: left in a file, or whole on the client's output."""
            left = [n for _, _, names in os.walk(self.s.path("runtime")) for n in names if n == "picture.png"]
            if left:
                return "left in a file"
            try:
                with open(out, "rb") as f:
                    return read_png(f.read())
            except Exception:
                return None

        self.assertEqual(wait_until(written, timeout=30, what="the picture written"), (WIDTH, HEIGHT, self.desktop))
        self.assertEqual([n for n in os.listdir(self.s.path("runtime")) if n.startswith("kelvo-output")], [])

    def test_shot_with_a_delay_counts_down_and_the_countdown_is_not_in_the_picture(self):
        self.start_ready("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")
        started = time.monotonic()
        client = subprocess.Popen([KELVO_BIN, "shot", "--delay", "1"], env=self.s.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        countdown = self.s.wait_for_window("Kelvo countdown", timeout=5)
        self.assertEqual(self.s.geometry(countdown), COUNTDOWN)
        during = self.grab_screen("during.png")
        x, y, w, h = COUNTDOWN
        self.assertNotEqual([row[x:x + w] for row in during[y:y + h]], [row[x:x + w] for row in self.desktop[y:y + h]],
                            "the countdown is on the screen")

        self.s.wait_for_window("Kelvo editor")
        opened = time.monotonic() - started
        out, err = client.communicate(timeout=30)
        self.assertEqual((client.returncode, out, err), (0, b"", b""))
        self.assertGreaterEqual(opened, 1.0)
        self.assertEqual(self.s.windows("Kelvo countdown"), [])

        # The frozen picture under the countdown's corner is the desktop's.
        self.s.drag(x - 10, y - 10, WIDTH - 1, HEIGHT - 1)
        self.s.key("ctrl+c")
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        width, height, rows = read_png(data)
        self.assertEqual((width, height), (WIDTH - 1 - (x - 10), HEIGHT - 1 - (y - 10)))
        for row in range(height):
            self.assertEqual(rows[row], self.desktop[y - 10 + row][x - 10:x - 10 + width], f"row {row}")

    def test_escape_or_a_second_request_cancels_a_countdown(self):
        self.start_ready("--hidden")
        client = subprocess.Popen([KELVO_BIN, "shot", "--delay", "5"], env=self.s.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.s.wait_for_window("Kelvo countdown", timeout=5)
        self.s.key("Escape")
        out, err = client.communicate(timeout=10)
        self.assertEqual((client.returncode, err), (1, b"kelvo: The screenshot was cancelled.\n"))
        self.s.wait_no_window("Kelvo countdown")

        client = subprocess.Popen([KELVO_BIN, "full", "--delay", "5", "--output", "never.png"], env=self.s.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.s.path("home"))
        self.s.wait_for_window("Kelvo countdown", timeout=5)
        second = self.s.command("shot")
        self.assert_refused(second, 1, "kelvo: Cancelled the screenshot that was counting down.")
        out, err = client.communicate(timeout=10)
        self.assertEqual((client.returncode, err), (1, b"kelvo: The screenshot was cancelled.\n"))
        self.assertFalse(os.path.exists(self.s.path("home", "never.png")))
        self.assertEqual(self.s.windows("Kelvo editor"), [])

    def test_last_copy_puts_the_same_area_of_the_new_screen_on_the_clipboard(self):
        self.start_ready("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")
        self.assert_refused(self.s.command("last", "--copy"), 1, "kelvo: No area to repeat yet.")

        self.s.key("alt+shift+x")
        self.s.wait_for_window("Kelvo editor")
        self.s.drag(100, 80, 260, 200)
        self.s.key("ctrl+c")
        wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="the first copy")
        self.s.wait_no_window("Kelvo editor")

        # The screen changes; the same area of the new screen is copied, without the editor.
        self.s.run(["xsetroot", "-mod", "3", "4", "-fg", "#20d040", "-bg", "#800080"])
        now = self.grab_screen("now.png")
        self.assertNotEqual(now, self.desktop)
        again = self.s.command("last", "--copy")
        self.assertEqual((again.returncode, again.stdout, again.stderr), (0, b"Copied.\n", ""))
        expected = (160, 120, [row[100:260] for row in now[80:200]])
        wait_until(lambda: read_png(self.s.clipboard("image/png")) == expected, timeout=15,
                   what="the same area of the new screen on the clipboard")
        self.assertEqual(self.s.windows("Kelvo editor"), [])


class WithoutSessionBus(KelvoTestCase):
    """Without a session bus the single-instance socket carries the commands."""
    session_options = {"width": WIDTH, "height": HEIGHT, "bus": False}

    def file_rows(self, path):
        with open(path, "rb") as f:
            return read_png(f.read())

    def test_full_output_file_with_kelvo_running_and_without(self):
        self.s.run(["xsetroot", "-solid", "#3366cc"])
        first = self.s.command("full", "--output", "a.png")
        self.assertEqual(first.returncode, 0, first.stderr)
        rows = self.file_rows(self.s.path("home", "a.png"))[2]
        self.assertEqual(rows[5][7], (0x33, 0x66, 0xcc, 255))
        [started] = self.s.kelvo_pids()
        self.assertEqual(self.s.windows("Kelvo"), [])
        second = self.s.command("full", "--output", "b.png")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(self.file_rows(self.s.path("home", "b.png"))[2], rows)
        self.assertEqual(self.s.kelvo_pids(), [started])
        self.assert_last_refused()
        # Standard output goes over the socket beside the request.
        piped = self.s.command("full", "--output", "-")
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(read_png(piped.stdout)[2], rows)

        # A client of its own making cannot have a picture written under any other ending.
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as raw:
            raw.connect(self.s.path("runtime", "com.maelwick.kelvo.socket"))
            wrong = self.s.path("home", "x.txt")
            raw.sendall(json.dumps({"version": 1, "command": "full", "output": wrong}).encode() + b"\n")
            answer = raw.makefile("rb").readline()
        self.assertEqual(json.loads(answer),
                         {"ok": False, "text": "\"output\" must be a .png, .jpg or .jpeg file name."})
        self.assertFalse(os.path.exists(wrong))

    def test_a_delayed_command_is_answered_however_many_others_connect_meanwhile(self):
        self.s.start_kelvo("--hidden")
        self.s.wait_ready()
        client = subprocess.Popen([KELVO_BIN, "full", "--delay", "2", "--output", "late.png"], env=self.s.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.s.path("home"))
        self.s.wait_for_window("Kelvo countdown", timeout=10)
        others = []
        for _ in range(20):
            other = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            other.connect(self.s.path("runtime", "com.maelwick.kelvo.socket"))
            others.append(other)
        out, err = client.communicate(timeout=60)
        for other in others:
            other.close()
        self.assertEqual((client.returncode, err), (0, b""))
        self.assertEqual(out.decode(), self.s.path("home", "late.png") + "\n")

    def assert_last_refused(self):
        result = self.s.command("last")
        self.assertEqual((result.returncode, result.stderr), (1, "kelvo: No area to repeat yet.\n"))


if __name__ == "__main__":
    main()
