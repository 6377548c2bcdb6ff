#!/usr/bin/python3
"""Kelvo beside its peers on one 3840x2160 Xvfb screen showing a desktop-like picture.

Kelvo, a resident flameshot daemon and scrot run in the same X session and are interleaved
round by round (the order flips every round), so load on the machine moves them alike. Presses
that count as cold come after IDLE seconds with nothing happening (20 by default: a user presses
the shortcut after minutes of idling). Printed, each as a median over the rounds:

  shortcut -> first changed pixel of the editor      Kelvo's Alt+Shift+X vs `flameshot gui`
  full-screen save key -> file complete, cold/warm    Kelvo's Shift+Print vs scrot, `flameshot full -p`
  idle memory (Pss)                                   Kelvo and its web processes vs the daemon
  memory after the first 4K shot                      Kelvo, the shot closed and settled
  Ctrl+C on the whole 4K picture -> image/png read    Kelvo

The keys and commands start through xdotool or a fork, whose own start is inside every figure.
Run: KELVO_BIN=$PWD/build/kelvo /usr/bin/python3 bench/peer_compare.py [--rounds N] [--idle S]
With --saves-against OLD_BUILD_DIR only the save rows run: OLD_BUILD_DIR/kelvo and KELVO_BIN, each
in an X session of its own, cold (after IDLE s) and warm, taking turns, with scrot beside them.
"""
import argparse
import importlib
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Session, wait_until  # noqa: E402
from full_save_press_bench import png_complete  # noqa: E402
from shot_bench import HEIGHT, WIDTH, Screen, memory_kib, mib, total  # noqa: E402

BUILD = os.path.dirname(os.environ.get("KELVO_BIN", os.path.join(HERE, "..", "build", "kelvo")))

FLAMESHOT_CONFIG = """[General]
showStartupLaunchMessage=false
showHelp=false
showDesktopNotification=false
disabledTrayIcon=true
checkForUpdates=false
startupLaunch=false
"""


def new_complete_file(folder, before):
    if not os.path.isdir(folder):
        return None
    for name in set(os.listdir(folder)) - before:
        if not name.startswith(".") and png_complete(os.path.join(folder, name)):
            return name
    return None


def tree_pss_mib(pid):
    return total(memory_kib(pid), 0) / 1024


class Bench:
    def __init__(self, session, screen, kelvo, daemon):
        self.s, self.screen, self.kelvo, self.daemon = session, screen, kelvo, daemon
        self.desktop = screen.pixel()
        self.saves = session.path("home", "Pictures", "Kelvo")
        self.peer_saves = session.path("peer")
        os.makedirs(self.peer_saves, exist_ok=True)
        self.clicks = 0

    def changed(self):
        return self.screen.pixel() != self.desktop

    def until_changed(self, start, what):
        wait_until(self.changed, timeout=20, interval=0.002, what=what)
        return (time.perf_counter() - start) * 1000

    def until_desktop(self, what):
        wait_until(lambda: not self.changed(), timeout=20, interval=0.01, what=what)
        time.sleep(0.3)

    def kelvo_shot(self):
        start = time.perf_counter()
        self.s.run(["xdotool", "key", "alt+shift+x"])
        return self.until_changed(start, "Kelvo's editor")

    def kelvo_close(self):
        self.s.run(["xdotool", "key", "Escape"])
        self.until_desktop("Kelvo's editor to close")

    def peer_shot(self):
        start = time.perf_counter()
        client = subprocess.Popen(["flameshot", "gui"], env=self.s.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        took = self.until_changed(start, "flameshot's overlay")
        time.sleep(0.5)  # let it take the keyboard before Escape
        self.s.run(["xdotool", "key", "Escape"])
        self.until_desktop("flameshot's overlay to close")
        client.wait(timeout=20)
        return took

    def kelvo_save(self):
        before = set(os.listdir(self.saves)) if os.path.isdir(self.saves) else set()
        start = time.perf_counter()
        self.s.run(["xdotool", "key", "shift+Print"])
        while not new_complete_file(self.saves, before):
            if time.perf_counter() - start > 30:
                raise RuntimeError("Kelvo saved no file:\n" + self.s.log("kelvo"))
            time.sleep(0.001)
        return (time.perf_counter() - start) * 1000

    def scrot_save(self):
        start = time.perf_counter()
        self.s.run(["scrot", "-o", os.path.join(self.peer_saves, "scrot.png")], timeout=60)
        return (time.perf_counter() - start) * 1000

    def flameshot_save(self):
        before = set(os.listdir(self.peer_saves))
        start = time.perf_counter()
        self.s.run(["flameshot", "full", "-p", self.peer_saves], timeout=60)
        while not new_complete_file(self.peer_saves, before):
            if time.perf_counter() - start > 30:
                raise RuntimeError("flameshot saved no file:\n" + self.s.log("flameshot"))
            time.sleep(0.001)
        took = (time.perf_counter() - start) * 1000
        for name in set(os.listdir(self.peer_saves)) - before:
            os.remove(os.path.join(self.peer_saves, name))
        return took

    def kelvo_copy(self, with_start=False):
        """A shot, a click that marks the whole monitor, then Ctrl+C until image/png is read.

        The editor is on screen (its frozen picture) well before its page has loaded the shot; the
        click and the key wait for the page's "overlay_ready", so the copy's time holds no loading."""
        ready = self.overlay_ready_calls()
        self.kelvo_shot()
        wait_until(lambda: self.overlay_ready_calls() > ready, timeout=20, interval=0.005, what="the editor page")
        self.clicks += 1
        # mousemove --sync waits for the pointer to move: never ask for where it already is.
        self.s.run(["xdotool", "mousemove", "--sync", str(1900 + self.clicks % 2), "1000", "click", "1"])
        time.sleep(0.3)
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"not a picture", env=self.s.env, check=True)
        start = time.perf_counter()
        self.s.run(["xdotool", "key", "ctrl+c"])
        wait_until(lambda: "image/png" in self.s.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                                                     check=False), timeout=20, interval=0.005, what="the clipboard")
        png = self.s.clipboard("image/png")
        took = (time.perf_counter() - start) * 1000
        assert png and png[:4] == b"\x89PNG", "no PNG on the clipboard"
        self.until_desktop("the editor to close after copying")
        return (took, start * 1000) if with_start else took

    def overlay_ready_calls(self):
        return self.s.trace().count("kelvo: overlay_ready from overlay-0")

    def kelvo_pss(self):
        return tree_pss_mib(self.kelvo.pid)

    def daemon_pss(self):
        return tree_pss_mib(self.daemon.pid)


def line(name, values, goal=""):
    print(f"  {name:46} median {statistics.median(values):7.0f} ms  (min {min(values):.0f}, max {max(values):.0f})"
          + (f"   {goal}" if goal else ""))


def prepare_session(env=None, with_peer=True):
    """The X session with the desktop picture, Kelvo with its editor ready, and the resident peer."""
    session = Session(width=WIDTH, height=HEIGHT).start()
    try:
        scene = session.path("scene.png")
        subprocess.run([os.path.join(BUILD, "bench", "full_save_bench"), "--scene", scene], check=True)
        session.run(["display", "-window", "root", scene], check=False, timeout=60)  # exits 1 when it worked
        daemon = None
        if with_peer:
            os.makedirs(session.path("config", "flameshot"), exist_ok=True)
            with open(session.path("config", "flameshot", "flameshot.ini"), "w") as f:
                f.write(FLAMESHOT_CONFIG)
            daemon = session._spawn("flameshot", ["flameshot"])
        kelvo = session.start_kelvo("--hidden", env=env)
        session.wait_ready(timeout=60)
        session.wait_for_call("shot_info", "overlay-0", timeout=60)
        return session, Bench(session, Screen(session.display), kelvo, daemon)
    except BaseException:
        session.stop()
        raise


def compare_saves(old_build, rounds, idle):
    """Cold and warm full-screen saves of two builds, each in its own session, taking turns."""
    harness = importlib.import_module("harness")
    new_bin = harness.KELVO_BIN
    benches = []
    try:
        for binary in (os.path.join(old_build, "kelvo"), new_bin):
            harness.KELVO_BIN = binary  # read when a session starts its program
            benches.append(prepare_session(with_peer=False))
        harness.KELVO_BIN = new_bin
        times = {name: ([], []) for name in ("before", "after")}
        scrot = []
        for r in range(rounds + 1):  # round 0 warms up and is not counted
            order = (("before", 0), ("after", 1)) if r % 2 == 0 else (("after", 1), ("before", 0))
            for name, i in order:
                time.sleep(idle)
                cold, warm = times[name]
                cold.append(benches[i][1].kelvo_save())
                time.sleep(0.2)
                warm.append(benches[i][1].kelvo_save())
            time.sleep(1)
            scrot.append(benches[r % 2][1].scrot_save())
            if r == 0:
                for values in (*times["before"], *times["after"], scrot):
                    values.clear()
            print(f"round {r} done", file=sys.stderr, flush=True)
        ms = statistics.median
        print(f"full-screen save, 3840x2160, {rounds} rounds taking turns, cold = after {idle:g} s idle; "
              f"load now {os.getloadavg()[0]:.1f}")
        for name in ("before", "after"):
            cold, warm = times[name]
            line(f"{name}: cold", cold)
            line(f"{name}: warm", warm)
            print(f"    cold / scrot = {ms(cold) / ms(scrot):.2f}, warm / scrot = {ms(warm) / ms(scrot):.2f}")
        line("scrot, whole process", scrot)
    finally:
        for session, _ in benches:
            session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7, help="measured rounds after one warm-up round (>= 7)")
    parser.add_argument("--idle", type=float, default=20, help="seconds of quiet before a cold press")
    parser.add_argument("--saves-against", metavar="OLD_BUILD_DIR", help="only the save rows, this build against that one")
    options = parser.parse_args()
    if options.saves_against:
        compare_saves(options.saves_against, options.rounds, options.idle)
        return

    session, bench = prepare_session()
    kelvo, daemon = bench.kelvo, bench.daemon
    try:
        time.sleep(options.idle)
        idle_kelvo, idle_daemon = memory_kib(kelvo.pid), bench.daemon_pss()
        bench.kelvo_shot()
        open_kelvo = bench.kelvo_pss()
        bench.kelvo_close()
        time.sleep(options.idle)
        after_first = bench.kelvo_pss()

        shot, peer_shot = [], []
        cold, warm, scrot, peer_save = [], [], [], []
        copies = []
        for r in range(options.rounds + 1):  # round 0 warms everything up and is not counted
            kelvo_first = r % 2 == 0
            time.sleep(options.idle)
            for who in ("kelvo", "peer") if kelvo_first else ("peer", "kelvo"):
                if who == "kelvo":
                    took = bench.kelvo_shot()
                    bench.kelvo_close()
                    shot.append(took)
                else:
                    peer_shot.append(bench.peer_shot())
                time.sleep(1)

            time.sleep(options.idle)
            for who in ("kelvo", "scrot", "peer") if kelvo_first else ("scrot", "peer", "kelvo"):
                if who == "kelvo":
                    cold.append(bench.kelvo_save())
                    time.sleep(0.2)
                    warm.append(bench.kelvo_save())
                elif who == "scrot":
                    scrot.append(bench.scrot_save())
                else:
                    peer_save.append(bench.flameshot_save())
                time.sleep(1)

            copies.append(bench.kelvo_copy())
            if r == 0:
                for values in (shot, peer_shot, cold, warm, scrot, peer_save, copies):
                    values.clear()
            print(f"round {r} done", file=sys.stderr, flush=True)

        idle_total = total(idle_kelvo, 0) / 1024
        ms = statistics.median
        print(f"3840x2160 desktop-like Xvfb screen, {options.rounds} interleaved rounds, cold = after "
              f"{options.idle:g} s idle")
        line("shortcut -> first changed pixel, Kelvo (cold)", shot)
        line("`flameshot gui` -> first changed pixel (cold)", peer_shot)
        print(f"    Kelvo / flameshot = {ms(shot) / ms(peer_shot):.2f}   goal <= 0.60 and <= 150 ms on a quiet machine")
        line("full-screen save key -> file complete, cold", cold)
        line("full-screen save key -> file complete, warm", warm)
        line("scrot, whole process", scrot)
        line("`flameshot full -p`, to file complete", peer_save)
        print(f"    cold / scrot = {ms(cold) / ms(scrot):.2f}, warm / scrot = {ms(warm) / ms(scrot):.2f}   goal <= 0.30")
        line("Ctrl+C on the 4K picture -> image/png read", copies, "goal <= 200 ms")
        print(f"  idle Pss, Kelvo and its web processes: {idle_total:.0f} MiB   goal <= 120 MiB")
        print(f"    {mib(idle_kelvo)}")
        print(f"  idle Pss, flameshot daemon: {idle_daemon:.0f} MiB")
        print(f"  Pss with the first 4K shot open: idle {open_kelvo - idle_total:+.0f} MiB")
        print(f"  Pss after the first 4K shot, closed and settled: idle {after_first - idle_total:+.0f} MiB"
              "   goal <= +40 MiB")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
