#!/usr/bin/python3
"""The real program in a headless GNOME Shell (1920x1080 + 1280x1024), where every capture goes
through the desktop portal, beside the same figures under Xvfb with the same two monitors,
measured in the same run:

  `kelvo shot` (what a GNOME key binding runs) -> the editor painted its frozen picture,
  `kelvo full --output FILE` -> the command done and FILE written,
  and what the portal costs: the capture step inside each of them (KELVO_TIMING), and the
  portal's Screenshot asked alone by a small client (the answer's wait, without its start-up).

"Painted" is the editor window's first drawing of the frozen picture (KELVO_TIMING's "editor:
frozen picture painted", on the monotonic clock this script reads too); the compositor shows it
with its next frame. On GNOME no pixel can be read back cheaply (the portal itself takes 300 ms
or more), so both sessions are timed by that step alike. The first round warms up and is not
counted. Run as root after building:
    KELVO_BIN=build/kelvo /usr/bin/python3 bench/gnome_shot_bench.py [rounds]
"""
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from gnome_session import GnomeSession, missing_programs  # noqa: E402

KELVO = os.path.abspath(os.environ.get("KELVO_BIN", os.path.join(HERE, "..", "build", "kelvo")))
STAMP = re.compile(r"^kelvo-timing: ([0-9.]+) (.*)$", re.M)


def stamps(log, step):
    return [float(ms) for ms, name in STAMP.findall(log) if name == step]


def wait_for(predicate, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(0.005)


def median(values):
    if not values:
        return "not stamped"
    return f"median {statistics.median(values):7.1f} ms (min {min(values):6.1f}, max {max(values):6.1f}, n={len(values)})"


class Figures:
    def __init__(self):
        self.shot, self.shot_capture, self.save, self.save_capture, self.portal = [], [], [], [], []


def measure(rounds, read_log, start_shot, close, save, portal=None):
    """Interleaved rounds: shot, close, save (and the portal alone); the first is not counted."""
    figures = Figures()
    for r in range(rounds + 1):
        mark = len(read_log())
        start = time.monotonic() * 1000
        client = start_shot()
        wait_for(lambda: stamps(read_log()[mark:], "editor: frozen picture painted"), "the editor")
        log = read_log()[mark:]
        painted = stamps(log, "editor: frozen picture painted")[0]
        # The pixels are in hand once the capture returns or, where the first editor shows them
        # from the capture's own memory before the shot keeps its copy (X11), once it shows them.
        in_hand = min(stamps(log, "shot: captured")[:1] + stamps(log, "editor: showing")[:1])
        shot_capture = in_hand - stamps(log, "shot: window list read")[0]
        client.wait(timeout=30)
        # Escape reaches the page (and its "close_overlays") once both pages are ready.
        wait_for(lambda: all(f"kelvo: overlay_ready from overlay-{i}" in read_log()[mark:] for i in (0, 1)),
                 "the editors' pages")
        close(mark)
        time.sleep(0.3)

        mark = len(read_log())
        start_save = time.monotonic() * 1000
        save(r)
        save_ms = time.monotonic() * 1000 - start_save
        log = read_log()[mark:]
        # A save from a picture the desktop picked (KWin's active screen) has no capturing step.
        captured, capturing = stamps(log, "save: captured"), stamps(log, "save: capturing")
        save_capture = captured[0] - capturing[0] if captured and capturing else None
        portal_ms = portal(r) if portal else None
        if r > 0:
            figures.shot.append(painted - start)
            figures.shot_capture.append(shot_capture)
            figures.save.append(save_ms)
            if save_capture is not None:
                figures.save_capture.append(save_capture)
            if portal_ms is not None:
                figures.portal.append(portal_ms)
        time.sleep(0.3)
    return figures


def gnome_figures(rounds):
    session = GnomeSession()
    try:
        out = session.user_folder("out")
        env = ["LANG=C.UTF-8", "NO_AT_BRIDGE=1", "KELVO_TRACE=1", "KELVO_TIMING=1"]
        log_path = os.path.join(out, "kelvo.log")
        log = open(log_path, "wb")
        kelvo = subprocess.Popen(session.base + session.env + env + [KELVO, "--hidden"], stdout=log,
                                 stderr=subprocess.STDOUT, cwd=out)

        def read_log():
            with open(log_path, "rb") as f:
                return f.read().decode(errors="replace")

        def close(mark):
            session.press("Escape")
            wait_for(lambda: "kelvo: close_overlays from " in read_log()[mark:], "the editor to close")
        try:
            wait_for(lambda: "kelvo: shot_info from overlay-0" in read_log(), "Kelvo to start", 60)
            figures = measure(
                rounds, read_log,
                lambda: subprocess.Popen(session.base + session.env + env + [KELVO, "shot"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
                close,
                lambda r: session.run(*env, KELVO, "full", "--output", f"{out}/full-{r}.png", timeout=60),
                lambda r: session.screenshot(f"{out}/portal-{r}.png"))
        finally:
            kelvo.terminate()
            kelvo.wait(timeout=10)
            log.close()
    finally:
        session.stop()
    return figures


def x11_figures(rounds, monitors=((1920, 1080), (1280, 1024))):
    from harness import Session  # noqa: E402

    s = Session(monitors=list(monitors)).start()
    try:
        s.run(["xdotool", "mousemove", "100", "100"])
        s.start_kelvo("--hidden", env={"KELVO_TIMING": "1"})
        s.wait_ready(timeout=60)

        def close(mark):
            s.run(["xdotool", "key", "Escape"])
            wait_for(lambda: "kelvo: close_overlays from " in s.log("kelvo")[mark:], "the editor to close")

        def save(r):
            assert s.command("full", "--output", s.path(f"full-{r}.png")).returncode == 0
        figures = measure(
            rounds, lambda: s.log("kelvo"),
            lambda: subprocess.Popen([KELVO, "shot"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
            close, save)
    finally:
        s.stop()
    return figures


def main():
    rounds = max(7, int(sys.argv[1]) if len(sys.argv) > 1 else 9)
    if missing_programs():
        print(f"needs {', '.join(missing_programs())}; nothing measured")
        return 1
    gnome = gnome_figures(rounds)
    print(f"headless GNOME Shell, 1920x1080 + 1280x1024, {rounds} interleaved rounds after one warm-up")
    print(f"  kelvo shot -> editor painted         {median(gnome.shot)}")
    print(f"    of which the portal's capture      {median(gnome.shot_capture)}")
    print(f"  kelvo full --output -> file          {median(gnome.save)}")
    print(f"    of which the portal's capture      {median(gnome.save_capture)}")
    print(f"  the portal's Screenshot alone        {median(gnome.portal)}")
    x11 = x11_figures(rounds)
    print("Xvfb, the same two monitors, same run")
    print(f"  kelvo shot -> editor painted         {median(x11.shot)}")
    print(f"    of which the X11 capture           {median(x11.shot_capture)}")
    print(f"  kelvo full --output -> file          {median(x11.save)}")
    print(f"    of which the X11 capture           {median(x11.save_capture)}")
    print(f"ratio GNOME/X11: shot {statistics.median(gnome.shot) / statistics.median(x11.shot):.2f}x, "
          f"save {statistics.median(gnome.save) / statistics.median(x11.save):.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
