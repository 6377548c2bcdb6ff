#!/usr/bin/python3
"""Starts Kelvo again and again under Xvfb and waits each time until all its pages have
reported; a start whose pages have not all reported in time is a hang: the stacks of every
thread of Kelvo and of its WebKit processes are written to a file, with its log, and the
start is then given the rest of its time to recover (the page watchdog reloads a page that
has not loaded after a few seconds). Long: not part of the test suite.

A page has reported when it has made its first call, as the call trace shows
(KELVO_TRACE=1, set by the harness): "get_state" from "main" and "about", "shot_info" from the
editor "overlay-0".

Run: KELVO_BIN=build/kelvo /usr/bin/python3 tests/stress/start_stress.py [--starts N]
       [--hang-after S] [--give-up-after S] [--out FOLDER]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import Session  # noqa: E402

REPORTS = [("get_state", "main"), ("get_state", "about"), ("shot_info", "overlay-0")]
WATCHDOG = "has not loaded after"


def descendants(pid):
    """Every process below pid (WebKit's web and network processes, and theirs)."""
    found, queue = [], [pid]
    while queue:
        parent = queue.pop()
        out = subprocess.run(["pgrep", "-P", str(parent)], capture_output=True, text=True).stdout.split()
        for child in map(int, out):
            found.append(child)
            queue.append(child)
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "(gone)"


def dump_stacks(pid, path, log):
    """Every thread's stack of pid and its descendants, with the program's log so far."""
    with open(path, "w") as out:
        for target in [pid] + descendants(pid):
            out.write(f"===== {target}: {command_line(target)}\n")
            out.flush()
            result = subprocess.run(["gdb", "-batch", "-nx", "-p", str(target), "-ex", "thread apply all bt"],
                                    capture_output=True, text=True, timeout=120)
            out.write(result.stdout)
            out.write(result.stderr)
        out.write("===== kelvo.log\n" + log)


def reported(session):
    trace = set(session.trace())
    return [f"kelvo: {name} from {window}" in trace for name, window in REPORTS]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--starts", type=int, default=300)
    parser.add_argument("--hang-after", type=float, default=20, help="seconds before a start counts as hung")
    parser.add_argument("--give-up-after", type=float, default=60, help="seconds a hung start is given to recover")
    parser.add_argument("--out", default="start-stress", help="folder for the stacks of hung starts")
    args = parser.parse_args()
    if not shutil.which("gdb"):
        sys.exit("gdb is needed to write the stacks of a hung start (scripts/deps --test installs it)")
    os.makedirs(args.out, exist_ok=True)

    session = Session().start()
    times, watchdog_starts, hangs, lost = [], [], [], []
    try:
        for n in range(1, args.starts + 1):
            began = time.monotonic()
            process = session.start_kelvo("--hidden")
            dumped = False
            while True:
                elapsed = time.monotonic() - began
                if all(reported(session)) or process.poll() is not None:
                    break
                if elapsed > args.hang_after and not dumped:
                    path = os.path.join(args.out, f"hang-{n}.txt")
                    dump_stacks(process.pid, path, session.log("kelvo"))
                    missing = [f"{name} from {window}" for (name, window), ok in zip(REPORTS, reported(session))
                               if not ok]
                    print(f"start {n}: no report after {elapsed:.0f} s ({', '.join(missing)}); stacks in {path}",
                          flush=True)
                    hangs.append(n)
                    dumped = True
                if elapsed > args.give_up_after:
                    break
                time.sleep(0.05)
            elapsed = time.monotonic() - began
            log = session.log("kelvo")
            if process.poll() is not None:
                print(f"start {n}: the program ended with status {process.returncode}\n{log}", flush=True)
                lost.append(n)
            elif not all(reported(session)):
                print(f"start {n}: no recovery after {elapsed:.0f} s", flush=True)
                lost.append(n)
            else:
                times.append(elapsed)
            if WATCHDOG in log:
                watchdog_starts.append(n)
                lines = [line for line in log.splitlines() if WATCHDOG in line]
                print(f"start {n}: ready after {elapsed:.1f} s; the watchdog acted: " + " | ".join(lines), flush=True)
                with open(os.path.join(args.out, f"watchdog-{n}.log"), "w") as f:
                    f.write(log)
            session.stop_kelvo()
            for name in os.listdir(session.root):  # stop_kelvo keeps each log; only the last matters
                if name.startswith("kelvo-") and name.endswith(".log"):
                    os.remove(session.path(name))
            if n % 25 == 0:
                print(f"{n} starts: median {statistics.median(times):.2f} s, slowest {max(times):.2f} s", flush=True)
    finally:
        session.stop()

    print(f"starts: {args.starts}; ready: {len(times)}; hung (stacks written): {len(hangs)} {hangs}; "
          f"watchdog acted: {len(watchdog_starts)} {watchdog_starts}; never ready or ended: {len(lost)} {lost}")
    if times:
        ordered = sorted(times)
        print(f"time to all pages reported: median {statistics.median(ordered):.2f} s, "
              f"95th percentile {ordered[int(0.95 * (len(ordered) - 1))]:.2f} s, slowest {ordered[-1]:.2f} s")
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
