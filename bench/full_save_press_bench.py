#!/usr/bin/python3
"""Full-screen save through the real program: Shift+Print pressed (xdotool) to the PNG file
complete on disk, on a 3840x2160 Xvfb showing a desktop-like picture. Reference in the same
run, interleaved round by round: scrot saving the same screen, whole process.

Run after building:  KELVO_BIN=build/kelvo /usr/bin/python3 bench/full_save_press_bench.py [rounds]
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Session, wait_until  # noqa: E402

BUILD = os.path.dirname(os.environ.get("KELVO_BIN", os.path.join(HERE, "..", "build", "kelvo")))


def png_complete(path):
    try:
        with open(path, "rb") as f:
            f.seek(-12, os.SEEK_END)
            return f.read(12)[4:8] == b"IEND"
    except OSError:
        return False


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 11
    s = Session(width=3840, height=2160).start()
    try:
        scene = s.path("scene.png")
        subprocess.run([os.path.join(BUILD, "bench", "full_save_bench"), "--scene", scene], check=True)
        s.run(["display", "-window", "root", scene], check=False, timeout=60)
        s.start_kelvo("--hidden")
        s.wait_ready(timeout=60)
        folder = s.path("home", "Pictures", "Kelvo")
        ours, theirs = [], []
        for r in range(rounds + 1):
            before = set(os.listdir(folder)) if os.path.isdir(folder) else set()
            start = time.perf_counter()
            s.run(["xdotool", "key", "shift+Print"])
            while True:
                names = set(os.listdir(folder)) - before if os.path.isdir(folder) else set()
                if names and png_complete(os.path.join(folder, next(iter(names)))):
                    break
                if time.perf_counter() - start > 30:
                    raise RuntimeError("no file:\n" + s.log("kelvo"))
                time.sleep(0.001)
            took = (time.perf_counter() - start) * 1000
            start = time.perf_counter()
            s.run(["scrot", "-o", s.path("scrot.png")], timeout=60)
            scrot_ms = (time.perf_counter() - start) * 1000
            if r > 0:  # the first round warms up both
                ours.append(took)
                theirs.append(scrot_ms)
            time.sleep(1.1)  # a new second, so every file gets a plain name
        mo, mt = statistics.median(ours), statistics.median(theirs)
        print(f"3840x2160 desktop-like screen, {rounds} interleaved rounds")
        print(f"Shift+Print to PNG complete   median {mo:7.1f} ms  (min {min(ours):.1f}, max {max(ours):.1f})")
        print(f"scrot, whole process          median {mt:7.1f} ms  (min {min(theirs):.1f}, max {max(theirs):.1f})")
        print(f"ours / scrot = {mo / mt:.2f}")
    finally:
        s.stop()


if __name__ == "__main__":
    main()
