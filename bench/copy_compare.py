#!/usr/bin/python3
"""Ctrl+C on a 4K shot -> image/png read, two builds compared round by round in the same run.

Each build runs in an X session of its own (3840x2160 Xvfb, the desktop-like picture); the rounds
alternate between them, so load moves both alike. Prints the median time to the read PNG and the
median of each KELVO_TIMING step after the press, per build.

Run: /usr/bin/python3 bench/copy_compare.py BEFORE/kelvo AFTER/kelvo [--rounds N] [--idle S]
"""
import argparse
import collections
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
import peer_compare  # noqa: E402
from shot_steps import steps_since  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs=2, help="the two kelvo programs, before and after")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--idle", type=float, default=3, help="seconds of quiet before each copy")
    options = parser.parse_args()

    runs = []
    # The desktop picture is made by the first build's bench program: the same picture for both.
    peer_compare.BUILD = os.path.dirname(os.path.abspath(options.builds[0]))
    try:
        for program in options.builds:
            # The harness reads the program's path whenever it starts or looks for the program.
            harness.KELVO_BIN = program
            session, bench = peer_compare.prepare_session(env={"KELVO_TIMING": "1"}, with_peer=False)
            seen = [0]
            steps_since(session, 0, seen)
            runs.append((program, session, bench, seen, collections.defaultdict(list)))
        for _ in range(options.rounds + 1):  # the first round warms both up and is not counted
            for program, session, bench, seen, table in runs:
                harness.KELVO_BIN = program
                time.sleep(options.idle)
                took, start_ms = bench.kelvo_copy(with_start=True)
                steps = steps_since(session, start_ms, seen)
                if _ == 0:
                    continue
                table["(image/png read)"].append(took)
                for step, ms in steps:
                    table[step].append(ms)
        print(f"load average at the end: {os.getloadavg()}")
        for program, _, _, _, table in runs:
            print(f"{program}: median ms after the Ctrl+C press over {options.rounds} rounds")
            for step, values in sorted(table.items(), key=lambda kv: statistics.median(kv[1])):
                if statistics.median(values) < -50:
                    continue  # the shot's own steps, before the press
                print(f"  {statistics.median(values):8.1f}  {step}  (n={len(values)})")
    finally:
        for _, session, _, _, _ in runs:
            session.stop()


if __name__ == "__main__":
    main()
