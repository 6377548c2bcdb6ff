#!/usr/bin/python3
"""Benchmarks of one screenshot on the real program, on one 3840x2160 monitor under Xvfb:

  shortcut press -> editor on screen with the frozen picture drawn (editors warmed up),
  Ctrl+C on the whole 3840x2160 picture -> clipboard owned and an image/png request answered,
  memory (Pss of Kelvo and its WebKit processes) idle, and after 100 shots.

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


def pss_kib(root_pid):
    """Pss in KiB of a process and each of its descendants, by process name."""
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
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        found[name] = found.get(name, 0) + int(line.split()[1])
        except OSError:
            pass
    return found


def mib(found):
    return f"{sum(found.values()) / 1024:.0f} MiB (" + ", ".join(
        f"{name} {kib / 1024:.0f}" for name, kib in sorted(found.items())) + ")"


def median_ms(values):
    return f"median {statistics.median(values) * 1000:.0f} ms (min {min(values) * 1000:.0f}, " \
           f"max {max(values) * 1000:.0f}, n={len(values)})"


def main():
    shots = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    session = Session(width=WIDTH, height=HEIGHT).start()
    try:
        session.run(["xsetroot", "-solid", "#6a8caf"])
        kelvo = session.start_kelvo("--hidden")
        session.wait_for_call("shot_info", "overlay-0", timeout=60)
        screen = Screen(session.display)
        desktop = screen.pixel()

        def shot():
            start = time.monotonic()
            session.run(["xdotool", "key", "alt+shift+x"])
            wait_until(lambda: screen.pixel() != desktop, timeout=20, interval=0.002, what="the editor")
            return time.monotonic() - start

        def close():
            session.run(["xdotool", "key", "Escape"])
            wait_until(lambda: screen.pixel() == desktop, timeout=20, interval=0.01, what="the editor to close")
            time.sleep(0.3)

        for _ in range(2):  # the first show of a window costs more; the goal is for warm editors
            shot()
            close()
        time.sleep(SETTLE_S)
        idle = pss_kib(kelvo.pid)

        times = []
        for _ in range(15):
            times.append(shot())
            close()
        print(f"shortcut -> editor visible with picture (3840x2160): {median_ms(times)}; goal median <= 300 ms")

        copies, delivered = [], []
        for _ in range(5):
            shot()
            session.run(["xdotool", "mousemove", "--sync", "1900", "1000", "click", "1"])  # a click marks it all
            time.sleep(0.3)
            subprocess.run(["xclip", "-selection", "clipboard"], input=b"not a picture", env=session.env, check=True)
            start = time.monotonic()
            session.run(["xdotool", "key", "ctrl+c"])
            wait_until(lambda: "image/png" in session.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                                          check=False), timeout=20, interval=0.005,
                       what="the clipboard")
            copies.append(time.monotonic() - start)
            png = session.clipboard("image/png")
            delivered.append(time.monotonic() - start)
            assert png and png[:4] == b"\x89PNG", "no PNG on the clipboard"
            wait_until(lambda: screen.pixel() == desktop, timeout=20, what="the editor to close")
            time.sleep(0.3)
        print(f"Ctrl+C (3840x2160) -> clipboard owned: {median_ms(copies)}")
        print(f"Ctrl+C (3840x2160) -> image/png answered ({len(png) / 1e6:.1f} MB): {median_ms(delivered)}; "
              "goal <= 500 ms")

        for _ in range(shots):
            shot()
            close()
        time.sleep(SETTLE_S)
        after = pss_kib(kelvo.pid)
        growth = (sum(after.values()) - sum(idle.values())) / sum(idle.values()) * 100
        print(f"idle Pss of Kelvo + WebKit: {mib(idle)}")
        print(f"after {shots} more shots: {mib(after)}, {growth:+.1f} %; goal <= 200 MiB idle, <= 5 % growth")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
