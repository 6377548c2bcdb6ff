"""Screen copy of both outputs of a headless sway session (1920x1080 + 1280x1024), median of
15, beside grim copying the same outputs, the two interleaved so both see the same machine
load. Each run is a fresh process (connect, copy both outputs, convert, exit), as grim is;
a second line gives Kelvo's cost per capture once the connection and buffers are kept.
Run as root from the build folder's parent or with KELVO_WAYLAND_PROBE set:
    python3 bench/wayland_capture_bench.py
"""
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wayland"))
from sway_session import SwaySession, missing_programs  # noqa: E402

PROBE = os.environ.get("KELVO_WAYLAND_PROBE",
                       os.path.join(HERE, "..", "build", "tests", "wayland", "kelvo_wayland_probe"))
RUNS = 15


def timed(session, command):
    start = time.perf_counter()
    done = session.run(*command)
    elapsed = (time.perf_counter() - start) * 1000
    assert done.returncode == 0
    return elapsed


def main():
    if missing_programs():
        print(f"needs {', '.join(missing_programs())}; nothing measured")
        return 1
    session = SwaySession()
    try:
        time.sleep(1.5)  # let swaybg paint, so both copy the real desktop
        kelvo, grim = [], []
        for _ in range(RUNS):
            kelvo.append(timed(session, [PROBE, "capture", "-"]))
            grim.append(timed(session, ["sh", "-c", "grim -t ppm - > /dev/null"]))
        kept = json.loads(session.run(PROBE, "repeat", str(RUNS)).stdout)
        # The cost of starting a process as the session's user, the same for both.
        start_only = statistics.median(timed(session, ["true"]) for _ in range(RUNS))
    finally:
        session.stop()
    print(f"headless sway, 1920x1080 + 1280x1024, {RUNS} runs each, interleaved")
    print(f"{'Kelvo screen copy, fresh process':44} median {statistics.median(kelvo):8.1f} ms   | "
          f"{'grim -t ppm, fresh process':34} median {statistics.median(grim):8.1f} ms")
    print(f"{'Kelvo screen copy, connection kept':44} median {kept['median_ms']:8.1f} ms   | "
          f"{'its first capture (connecting)':34} median {kept['first_ms']:8.1f} ms")
    print(f"(starting any process as the session's user costs {start_only:.1f} ms of each fresh-process figure)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
