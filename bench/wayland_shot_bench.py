#!/usr/bin/python3
"""The real program in a headless sway session (1920x1080 + 1280x1024), beside the same
figures under Xvfb with the same two monitors, measured in the same run:

  `kelvo shot` (what a desktop key binding runs) -> editor visible with the frozen picture,
  `kelvo full --output FILE` -> the command done and FILE complete,
  and, for the save, grim writing the same output as PNG (whole process).

Rounds are interleaved (shot, save, reference, ...) so all see the same machine load; the
first round warms up and is not counted. "Visible" is polled with a 1x1 grim copy on sway
(each poll costs a few ms, so the figure is that much coarse) and a 1x1 read of the root
window on X11. Run as root after building:
    KELVO_BIN=build/kelvo /usr/bin/python3 bench/wayland_shot_bench.py [rounds] [idle seconds]
With idle seconds, each shot comes after that long a pause (past ten seconds the editors have
been let go, and the shot makes them again).
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from full_save_press_bench import png_complete  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from sway_session import OUTPUTS, SwaySession, missing_programs  # noqa: E402
from test_sway_kelvo import pattern_png  # noqa: E402

KELVO = os.path.abspath(os.environ.get("KELVO_BIN", os.path.join(HERE, "..", "build", "kelvo")))
PROBE = (40, 40)  # on the first monitor, away from the editor's bars
IDLE_S = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0  # before each shot


def median(values):
    return f"median {statistics.median(values):7.1f} ms (min {min(values):6.1f}, max {max(values):6.1f}, n={len(values)})"


def measure(rounds, start_shot, visible, close, closed, save, reference):
    shots, saves, references = [], [], []
    for r in range(rounds + 1):
        time.sleep(IDLE_S)
        start = time.perf_counter()
        client = start_shot()
        wait_until(visible, timeout=30, interval=0, what="the editor")
        shot_ms = (time.perf_counter() - start) * 1000
        client.wait(timeout=30)
        close()
        wait_until(closed, timeout=30, interval=0, what="the editor to close")
        time.sleep(0.3)
        start = time.perf_counter()
        save(r)
        save_ms = (time.perf_counter() - start) * 1000
        reference_ms = None
        if reference:
            start = time.perf_counter()
            reference(r)
            reference_ms = (time.perf_counter() - start) * 1000
        if r > 0:
            shots.append(shot_ms)
            saves.append(save_ms)
            if reference_ms is not None:
                references.append(reference_ms)
        time.sleep(0.3)
    return shots, saves, references


def sway_figures(rounds):
    session = SwaySession()
    try:
        home = session.user_folder("kelvo")
        for name in ("config", "data", "cache", "tmp", "out"):
            session.user_folder(os.path.join("kelvo", name))
        env = [f"XDG_CONFIG_HOME={home}/config", f"XDG_DATA_HOME={home}/data", f"XDG_CACHE_HOME={home}/cache",
               f"TMPDIR={home}/tmp", "LANG=C.UTF-8", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "KELVO_TRACE=1"]
        for salt, (name, o) in enumerate(OUTPUTS.items()):
            image = os.path.join(session.dir, f"{name}.png")
            pattern_png(image, o["width"], o["height"], salt * 0x80)
            session.swaymsg("output", name, "bg", image, "center")
        session.swaymsg("focus", "output", "HEADLESS-1")

        def probe():
            return session.run("grim", "-t", "ppm", "-g", f"{PROBE[0]},{PROBE[1]} 1x1", "-").stdout[-3:]
        wait_until(lambda: probe() == bytes([PROBE[0], PROBE[1], 0]), timeout=30, interval=0, what="the background")
        desktop = probe()
        log = open(os.path.join(home, "kelvo.log"), "wb")
        kelvo = subprocess.Popen(session.base + session.env + env + [KELVO, "--hidden"], stdout=log,
                                 stderr=subprocess.STDOUT, cwd=home)
        try:
            wait_until(lambda: b"kelvo: shot_info from overlay-0" in open(log.name, "rb").read(), timeout=60, interval=0,
                       what="Kelvo to start")
            out = os.path.join(home, "out")
            shots, saves, grims = measure(
                rounds,
                lambda: subprocess.Popen(session.base + session.env + env + [KELVO, "shot"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
                lambda: probe() != desktop,
                lambda: session.run("wtype", "-s", "300", "-k", "Escape"),
                lambda: probe() == desktop,
                lambda r: session.run(*env, KELVO, "full", "--output", f"{out}/full-{r}.png", timeout=60),
                lambda r: session.run("grim", "-o", "HEADLESS-1", f"{out}/grim-{r}.png", timeout=60))
        finally:
            kelvo.terminate()
            kelvo.wait(timeout=10)
            log.close()
    finally:
        session.stop()
    return shots, saves, grims


def x11_figures(rounds):
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk

    s = Session(monitors=[(1920, 1080), (1280, 1024)]).start()
    try:
        # The same pictures as on sway, side by side on the root window, so the saves encode alike.
        scene = s.path("scene.png")
        pattern_png(scene, 3200, 1080, 0)
        s.run(["display", "-window", "root", scene], check=False, timeout=60)  # exits 1 when it worked
        s.run(["xdotool", "mousemove", "100", "100"])
        root = Gdk.Display.open(s.display).get_default_screen().get_root_window()

        def probe():
            return tuple(Gdk.pixbuf_get_from_window(root, PROBE[0], PROBE[1], 1, 1).get_pixels()[:3])
        desktop = probe()
        s.start_kelvo("--hidden")
        s.wait_ready(timeout=60)

        def save(r):
            path = s.path(f"full-{r}.png")
            assert s.command("full", "--output", path).returncode == 0
            assert png_complete(path)
        shots, saves, _ = measure(
            rounds,
            lambda: subprocess.Popen([KELVO, "shot"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
            lambda: probe() != desktop,
            lambda: s.run(["xdotool", "key", "Escape"]),
            lambda: probe() == desktop,
            save, None)
    finally:
        s.stop()
    return shots, saves


def main():
    rounds = max(7, int(sys.argv[1]) if len(sys.argv) > 1 else 9)
    if missing_programs():
        print(f"needs {', '.join(missing_programs())}; nothing measured")
        return 1
    shots, saves, grims = sway_figures(rounds)
    print(f"headless sway, 1920x1080 + 1280x1024, {rounds} interleaved rounds after one warm-up, "
          f"{IDLE_S:g} s idle before each shot")
    print(f"  kelvo shot -> editor visible        {median(shots)}")
    print(f"  kelvo full --output -> file          {median(saves)}")
    print(f"  grim -o HEADLESS-1 FILE.png          {median(grims)}")
    if os.environ.get("KELVO_BENCH_NO_X11"):
        return 0
    x_shots, x_saves = x11_figures(rounds)
    print("Xvfb, the same two monitors, same run")
    print(f"  kelvo shot -> editor visible        {median(x_shots)}")
    print(f"  kelvo full --output -> file          {median(x_saves)}")
    print(f"ratio sway/X11: shot {statistics.median(shots) / statistics.median(x_shots):.2f}x, "
          f"save {statistics.median(saves) / statistics.median(x_saves):.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
