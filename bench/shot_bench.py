#!/usr/bin/python3
"""Benchmarks of one screenshot on the real program, on one 3840x2160 monitor under Xvfb:

  shortcut press -> editor on screen with the frozen picture drawn (editors warmed up),
  Ctrl+C on the whole 3840x2160 picture -> clipboard owned and an image/png request answered,
  memory (Pss and private memory of Kelvo and its WebKit processes) idle, and after 100 shots
  taken, copied and closed.

The shortcut and keys are sent with xdotool, whose own start (a few ms) is inside the figures.
Run: KELVO_BIN=build/kelvo /usr/bin/python3 bench/shot_bench.py [shots]
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Session, wait_until  # noqa: E402

import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

WIDTH, HEIGHT = 3840, 2160
PROBE = (40, HEIGHT - 40)  # far from the editor's hint and bars
# Idle means idle: the pages' engine collects a dropped picture a few seconds later.
SETTLE_S = 10


class Screen:
    def __init__(self, display):
        self.display = Gdk.Display.open(display)
        self.root = self.display.get_default_screen().get_root_window()

    def pixel(self):
        pixbuf = Gdk.pixbuf_get_from_window(self.root, PROBE[0], PROBE[1], 1, 1)
        return tuple(pixbuf.get_pixels()[:3])


def memory_kib(root_pid):
    """Pss and private memory (KiB) of a process and each of its descendants, by process name.

    Pss shares a library's pages among every process that maps it, so another WebKit program
    running at the same time lowers it; private memory is what this program alone holds, and
    is what shows growth."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = {}, [root_pid]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            pss = private = 0
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        private += int(line.split()[1])
            old = found.get(name, (0, 0))
            found[name] = (old[0] + pss, old[1] + private)
        except OSError:
            pass
    return found


def total(found, which):
    return sum(v[which] for v in found.values())


def mib(found):
    return f"Pss {total(found, 0) / 1024:.0f} MiB, private {total(found, 1) / 1024:.0f} MiB (" + ", ".join(
        f"{name} {pss / 1024:.0f}/{private / 1024:.0f}" for name, (pss, private) in sorted(found.items())) + ")"


def other_webkit_programs(own_root):
    """Web processes of other programs: they share library pages and lower our Pss."""
    own = set()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == own_root:
                        own.add(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    others = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in own:
            try:
                with open(f"/proc/{entry}/comm") as f:
                    if f.read().startswith("WebKitWebProces"):
                        others += 1
            except OSError:
                pass
    return others


def median_ms(values):
    return f"median {statistics.median(values) * 1000:.0f} ms (min {min(values) * 1000:.0f}, " \
           f"max {max(values) * 1000:.0f}, n={len(values)})"


def desktop_scene(session):
    """A desktop-like root window: a gradient, a photo-like window, a text document, a task bar.
    A single colour would make the PNG on the clipboard unrealistically cheap to encode."""
    path = session.path("desktop.png")
    session.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "gradient:#1d2b3a-#5a7fa6",
                 "(", "-size", "1400x900", "plasma:fractal", "-blur", "0x2", ")", "-geometry", "+260+180", "-composite",
                 "(", "-size", "1500x1300", "xc:#fafafa", "-fill", "#333", "-pointsize", "20", "-annotate", "+40+60",
                 "\n".join(f"Line {i} of a document, the quick brown fox jumps over the lazy dog" for i in range(50)),
                 ")", "-geometry", "+1900+400", "-composite",
                 "-fill", "#2b2b2b", "-draw", f"rectangle 0,{HEIGHT - 60} {WIDTH},{HEIGHT}", path], timeout=60)
    session.run(["display", "-window", "root", path], timeout=60, check=False)  # exits 1 when it worked


def main():
    shots = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    session = Session(width=WIDTH, height=HEIGHT).start()
    try:
        desktop_scene(session)
        kelvo = session.start_kelvo("--hidden")
        session.wait_for_call("shot_info", "overlay-0", timeout=60)
        screen = Screen(session.display)
        desktop = screen.pixel()
        time.sleep(SETTLE_S)
        started = memory_kib(kelvo.pid)

        def shot():
            start = time.monotonic()
            session.run(["xdotool", "key", "alt+shift+x"])
            wait_until(lambda: screen.pixel() != desktop, timeout=20, interval=0.002, what="the editor")
            return time.monotonic() - start

        def close():
            session.run(["xdotool", "key", "Escape"])
            wait_until(lambda: screen.pixel() == desktop, timeout=20, interval=0.01, what="the editor to close")
            time.sleep(0.3)

        clicks = []

        def copy_all():
            """A click marks the whole monitor; Ctrl+C copies it and ends the shot."""
            # mousemove --sync waits for the pointer to move: never ask for where it already is.
            clicks.append(None)
            session.run(["xdotool", "mousemove", "--sync", str(1900 + len(clicks) % 2), "1000", "click", "1"])
            time.sleep(0.3)
            subprocess.run(["xclip", "-selection", "clipboard"], input=b"not a picture", env=session.env, check=True)
            start = time.monotonic()
            session.run(["xdotool", "key", "ctrl+c"])
            wait_until(lambda: "image/png" in session.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                                          check=False), timeout=20, interval=0.005,
                       what="the clipboard")
            owned = time.monotonic() - start
            png = session.clipboard("image/png")
            delivered = time.monotonic() - start
            assert png and png[:4] == b"\x89PNG", "no PNG on the clipboard"
            wait_until(lambda: screen.pixel() == desktop, timeout=20, what="the editor to close")
            time.sleep(0.3)
            return owned, delivered, len(png)

        for _ in range(2):  # the first show of a window costs more; the goal is for warm editors
            shot()
            copy_all()
        time.sleep(SETTLE_S)
        idle = memory_kib(kelvo.pid)
        others = other_webkit_programs(kelvo.pid)

        times = []
        for _ in range(15):
            times.append(shot())
            close()
        print(f"shortcut -> editor visible with picture (3840x2160): {median_ms(times)}; goal median <= 300 ms")

        copies, delivered = [], []
        for _ in range(7):
            shot()
            owned, answered, size = copy_all()
            copies.append(owned)
            delivered.append(answered)
        print(f"Ctrl+C (3840x2160) -> clipboard owned: {median_ms(copies)}")
        print(f"Ctrl+C (3840x2160) -> image/png answered ({size / 1e6:.1f} MB): {median_ms(delivered)}; "
              "goal <= 500 ms")

        for _ in range(shots):  # taken, copied and closed
            shot()
            copy_all()
        time.sleep(SETTLE_S)
        after = memory_kib(kelvo.pid)
        others = max(others, other_webkit_programs(kelvo.pid))

        def growth(which):
            return (total(after, which) - total(idle, which)) / total(idle, which) * 100

        print(f"idle after start-up, Kelvo + WebKit (Pss/private MiB): {mib(started)}; goal Pss <= 200 MiB")
        print(f"idle after two shots (capture and window buffers kept from now on): {mib(idle)}")
        print(f"after {shots} more shots, each copied: {mib(after)}; growth Pss {growth(0):+.1f} %, "
              f"private {growth(1):+.1f} %; goal <= 5 %")
        if others:
            print(f"note: {others} web processes of other programs were running; they share library pages and "
                  "make Pss lower and less steady")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
