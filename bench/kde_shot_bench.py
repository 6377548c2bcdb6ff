#!/usr/bin/python3
"""The real program in a headless KDE Plasma session (KWin, two 1280x1024 outputs), where the
capture goes through KWin's screenshot service, beside the same figures under Xvfb with the
same two monitors, measured in the same run:

  `kelvo shot` (what a KDE shortcut runs) -> the editor painted its frozen picture,
  `kelvo full --output FILE` -> the command done and FILE written,
  and the capture step inside each (KELVO_TIMING).

The session, Kelvo's granted desktop entry and the test's own keys are the KDE end-to-end test's
(tests/wayland/test_kde_kelvo.py); the rounds and their timing are the GNOME bench's. Needs the
KDE packages (scripts/deps --test). Run as root after building:
    KELVO_BIN=build/kelvo /usr/bin/python3 bench/kde_shot_bench.py [rounds]
"""
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wayland"))
from gnome_shot_bench import measure, median, wait_for, x11_figures  # noqa: E402
from kde_session import HEIGHT, WIDTH, missing_programs  # noqa: E402
from test_kde_kelvo import KEYS, KELVO, KelvoInKde  # noqa: E402


class TimedKelvoInKde(KelvoInKde):
    @classmethod
    def start_kelvo(cls, env=()):
        super().start_kelvo(env=list(env) + ["KELVO_TIMING=1"])


def kde_figures(rounds):
    kde = TimedKelvoInKde
    kde.setUpClass()
    try:
        def start_shot():
            return subprocess.Popen(kde.session.base + kde.session.env + kde.kelvo_env + [KELVO, "shot"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def close(mark):
            kde.send("key", KEYS["Escape"])
            wait_for(lambda: "kelvo: close_overlays from " in kde.read_log()[mark:], "the editor to close")

        def save(r):
            done = kde.session.run(*kde.kelvo_env, KELVO, "full", "--output", os.path.join(kde.out, f"full-{r}.png"),
                                   check=False, timeout=60)
            assert done.returncode == 0, done.stderr.decode(errors="replace")
        return measure(rounds, kde.read_log, start_shot, close, save)
    finally:
        kde.doClassCleanups()


def main():
    rounds = max(7, int(sys.argv[1]) if len(sys.argv) > 1 else 9)
    if missing_programs():
        print(f"needs {', '.join(missing_programs())} (scripts/deps --test); nothing measured")
        return 1
    kde = kde_figures(rounds)
    print(f"headless KDE Plasma (KWin), 2 x {WIDTH}x{HEIGHT}, {rounds} interleaved rounds after one warm-up")
    print(f"  kelvo shot -> editor painted         {median(kde.shot)}")
    print(f"    of which KWin's capture            {median(kde.shot_capture)}")
    print(f"  kelvo full --output -> file          {median(kde.save)}")
    print(f"    of which KWin's capture            {median(kde.save_capture)}")
    x11 = x11_figures(rounds, monitors=((WIDTH, HEIGHT), (WIDTH, HEIGHT)))
    print("Xvfb, the same two monitors, same run")
    print(f"  kelvo shot -> editor painted         {median(x11.shot)}")
    print(f"    of which the X11 capture           {median(x11.shot_capture)}")
    print(f"  kelvo full --output -> file          {median(x11.save)}")
    print(f"    of which the X11 capture           {median(x11.save_capture)}")
    print(f"ratio KDE/X11: shot {statistics.median(kde.shot) / statistics.median(x11.shot):.2f}x, "
          f"save {statistics.median(kde.save) / statistics.median(x11.save):.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
