#!/usr/bin/python3
"""One screenshot on the real program: the shortcut freezes the screen in the editor, and the
marked part reaches the clipboard or a file with the screen's own pixels."""
import glob
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import KelvoTestCase, main, wait_until  # noqa: E402
from png_pixels import read_png  # noqa: E402

WIDTH, HEIGHT = 640, 480


class ShotOutputTest(KelvoTestCase):
    session_options = {"width": WIDTH, "height": HEIGHT}

    def setUp(self):
        super().setUp()
        # A plaid desktop: a picture shifted by a pixel or with its channels swapped shows.
        self.s.run(["xsetroot", "-mod", "5", "7", "-fg", "#ff8000", "-bg", "#0040c0"])
        self.desktop = self.grab_screen("desktop.png")
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")  # the editor page is loaded and waiting

    def grab_screen(self, name):
        path = self.s.path(name)
        self.s.run(["import", "-window", "root", "PNG32:" + path])
        with open(path, "rb") as f:
            return read_png(f.read())[2]

    def open_editor(self):
        self.s.key("alt+shift+x")
        return self.s.wait_for_window("Kelvo editor")

    def clipboard_picture(self):
        data = wait_until(lambda: self.s.clipboard("image/png"), timeout=15, what="a PNG on the clipboard")
        return read_png(data)

    def assert_copied_desktop_area(self, x, y, width, height):
        """The clipboard holds exactly that area of the desktop."""
        got_width, got_height, rows = self.clipboard_picture()
        self.assertEqual((got_width, got_height), (width, height))
        for row in range(height):
            self.assertEqual(rows[row], self.desktop[y + row][x:x + width], f"row {row}")

    def bodies(self):
        return [n.get("body") for n in self.s.notifications()]

    def web_processes(self, kelvo):
        found = subprocess.run(["pgrep", "-P", str(kelvo.pid), "-f", "WebKitWebProcess"], capture_output=True,
                               text=True).stdout.split()
        return [int(pid) for pid in found]

    def test_a_crashed_editor_page_ends_the_shot_and_the_next_shot_works(self):
        kelvo = self.s.kelvo[-1]
        self.open_editor()
        [web] = self.web_processes(kelvo)
        os.kill(web, signal.SIGKILL)
        # No dead full-screen window is left over the desktop, and the user hears why.
        self.s.wait_no_window("Kelvo editor")
        wait_until(lambda: "Could not take the screenshot. The editor stopped working; try again." in self.bodies(),
                   what="the notice")
        # The pages come back in a new web process and the next shot opens and closes as usual.
        wait_until(lambda: self.s.answers("shot_info").count("null") >= 2, what="the editor page reloaded")
        self.open_editor()
        self.s.key("Escape")
        self.s.wait_no_window("Kelvo editor")
        self.assertAlive(kelvo)

    def test_shortcut_covers_the_screen_with_the_frozen_picture_and_escape_closes(self):
        editor = self.open_editor()
        self.assertEqual(self.s.geometry(editor), (0, 0, WIDTH, HEIGHT))
        shown = self.grab_screen("editor.png")
        # The frozen picture is drawn darkened under the editor's hint, never left blank.
        x, y = 20, HEIGHT - 20
        self.assertTrue(all(s <= d for s, d in zip(shown[y][x][:3], self.desktop[y][x][:3])), shown[y][x])
        self.assertNotEqual(shown[y][x], (0, 0, 0, 255))
        self.assertNotEqual(shown[y][x], self.desktop[y][x])

        self.s.key("Escape")
        self.s.wait_no_window("Kelvo editor")
        self.assertEqual(self.s.answers("close_overlays"), ["null"])
        # A new shot opens after the last one ended.
        self.open_editor()
        wait_until(lambda: any('"id":2' in a for a in self.s.answers("shot_info")), what="shot 2")

    def test_drag_and_ctrl_c_put_that_part_of_the_screen_on_the_clipboard(self):
        self.open_editor()
        self.s.drag(100, 80, 260, 200)
        self.s.key("ctrl+c")
        self.assert_copied_desktop_area(100, 80, 160, 120)
        self.s.wait_no_window("Kelvo editor")
        wait_until(lambda: "Copied. Paste it with Ctrl+V." in self.bodies(), what="the copy notification")

    def test_an_idle_program_lets_its_editor_pages_go_and_the_next_shot_makes_them_again(self):
        kelvo = self.s.kelvo[-1]
        # Unused for a few seconds, the editors' web process ends...
        wait_until(lambda: not self.web_processes(kelvo), timeout=40, what="the editors' web process to end")
        # ...and the shortcut still freezes the screen at once; a drag and Ctrl+C given before
        # the new page is ready copy exactly that part.
        self.open_editor()
        self.s.drag(100, 80, 260, 200)
        self.s.key("ctrl+c")
        self.assert_copied_desktop_area(100, 80, 160, 120)
        self.s.wait_no_window("Kelvo editor")
        # After the shot they go again.
        self.assertTrue(self.web_processes(kelvo))
        wait_until(lambda: not self.web_processes(kelvo), timeout=40, what="the editors' web process to end again")
        self.assertAlive(kelvo)

    def test_the_app_window_is_hidden_before_the_capture(self):
        self.s.run_kelvo()  # a second start brings the app window forward
        app_window = self.s.wait_for_window("Kelvo")
        self.s.key("alt+shift+x")
        self.s.wait_for_window("Kelvo editor")
        self.assertNotIn(app_window, self.s.windows("Kelvo"))
        self.s.click(WIDTH // 2, HEIGHT // 2)  # a click marks the whole monitor
        self.s.key("ctrl+c")
        width, height, rows = self.clipboard_picture()
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        self.assertEqual(rows, self.desktop)
        self.assertEqual(self.s.wait_for_window("Kelvo"), app_window)  # back once the shot is over

    def test_ellipse_copy_has_transparent_corners(self):
        self.open_editor()
        self.s.key("2")
        self.s.drag(200, 100, 400, 300)
        self.s.key("ctrl+c")
        width, height, rows = self.clipboard_picture()
        self.assertEqual((width, height), (200, 200))
        for x, y in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
            self.assertEqual(rows[y][x][3], 0, (x, y))
        self.assertEqual(rows[100][100], self.desktop[200][300])

    def test_ctrl_s_then_return_writes_the_suggested_file(self):
        editor = self.open_editor()
        self.s.drag(300, 260, 400, 310)
        self.s.key("ctrl+s")
        # The editor steps aside for the dialog, which is titled "Save" (searches ignore case).
        dialog = self.s.wait_for_window("Save")
        self.assertEqual(self.s.run(["xdotool", "getwindowname", str(dialog)]).strip(), "Save")
        self.assertNotIn(editor, self.s.windows("Kelvo editor"))
        self.s.activate(dialog)
        self.s.key("Return")
        folder = self.s.path("home", "Pictures", "Kelvo")
        saved = wait_until(lambda: glob.glob(os.path.join(folder, "*.png")), what="the saved file")
        self.assertRegex(os.path.basename(saved[0]), r"^Kelvo \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png$")
        with open(saved[0], "rb") as f:
            width, height, rows = read_png(f.read())
        self.assertEqual((width, height), (100, 50))
        self.assertEqual(rows[0], self.desktop[260][300:400])
        self.assertEqual(rows[49], self.desktop[309][300:400])
        wait_until(lambda: f"Saved: {os.path.basename(saved[0])}" in self.bodies(), what="the save notification")
        self.assertEqual(self.s.answers("save_shot"), ["true"])
        self.s.wait_no_window("Kelvo editor")

    def test_a_save_dialog_cancelled_after_a_while_brings_back_the_same_selection(self):
        self.open_editor()
        self.s.drag(300, 260, 400, 310)
        self.s.key("ctrl+s")
        dialog = self.s.wait_for_window("Save")
        time.sleep(12)  # longer than an idle program keeps its editors
        self.s.activate(dialog)
        self.s.key("Escape")
        self.s.wait_for_window("Kelvo editor")
        self.s.key("ctrl+c")
        self.assert_copied_desktop_area(300, 260, 100, 50)

    def test_a_typed_ending_of_the_other_format_is_given_the_pictures_own(self):
        # With format JPEG the editor hands over JPEG bytes; "typed.png" is saved as "typed.jpg".
        self.s.stop_kelvo()
        self.s.write_settings('{"format": "jpg", "quality": 90}')
        self.s.start_kelvo("--hidden")
        self.s.wait_for_call("shot_info", "overlay-0")
        self.open_editor()
        self.s.drag(300, 260, 400, 310)
        self.s.key("ctrl+s")
        dialog = self.s.wait_for_window("Save")
        self.s.activate(dialog)
        self.s.key("ctrl+a")
        self.s.run(["xdotool", "type", "--delay", "40", "typed.png"])
        self.s.key("Return")
        folder = self.s.path("home", "Pictures", "Kelvo")
        wanted = os.path.join(folder, "typed.jpg")
        wait_until(lambda: f"Saved: typed.jpg" in self.bodies(), what="the save notification")
        self.assertEqual(os.listdir(folder), ["typed.jpg"])
        with open(wanted, "rb") as f:
            self.assertEqual(f.read(3), b"\xff\xd8\xff")


if __name__ == "__main__":
    main()
