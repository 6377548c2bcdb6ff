#!/usr/bin/python3
"""Where a cold shot, a full-screen save and a copy spend their time: the program's own
KELVO_TIMING steps lined up with the key press and the first changed pixel, on one 3840x2160
Xvfb screen. Each step is printed as its median time after the press, over the presses.

Run: KELVO_BIN=$PWD/build/kelvo /usr/bin/python3 bench/shot_steps.py [--presses N] [--idle S]
"""
import argparse
import collections
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from peer_compare import Bench, prepare_session  # noqa: E402


def steps_since(session, start_ms, seen):
    """The program's timing lines not read yet, as (step, ms after start_ms)."""
    out = []
    lines = [line for line in session.log("kelvo").splitlines() if line.startswith("kelvo-timing: ")]
    for line in lines[seen[0]:]:
        _, ms, step = line.split(" ", 2)
        out.append((step, float(ms) - start_ms))
    seen[0] = len(lines)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--presses", type=int, default=5)
    parser.add_argument("--idle", type=float, default=20)
    parser.add_argument("--kinds", default="shot,save,copy", help="which presses, comma-separated")
    options = parser.parse_args()
    session, bench = prepare_session(env={"KELVO_TIMING": "1"}, with_peer=False)
    try:
        seen = [0]
        steps_since(session, 0, seen)
        for kind in options.kinds.split(","):
            table = collections.defaultdict(list)
            for _ in range(options.presses):
                time.sleep(options.idle)
                start_ms = time.monotonic() * 1000
                if kind == "shot":
                    table["(first changed pixel)"].append(bench.kelvo_shot())
                    bench.kelvo_close()
                elif kind == "save":
                    table["(file complete)"].append(bench.kelvo_save())
                else:
                    took, start_ms = bench.kelvo_copy(with_start=True)
                    table["(image/png read)"].append(took)
                for step, ms in steps_since(session, start_ms, seen):
                    table[step].append(ms)
            print(f"{kind}: median ms after the press over {options.presses} presses, {options.idle:g} s idle before each")
            for step, values in sorted(table.items(), key=lambda kv: statistics.median(kv[1])):
                print(f"  {statistics.median(values):8.1f}  {step}  (n={len(values)})")
    finally:
        session.stop()


if __name__ == "__main__":
    main()
