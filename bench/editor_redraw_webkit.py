"""Median time to redraw the editor's top surface (3840x2160, 200 mixed marks) in WebKitGTK, the
engine the program shows the editor in. Same page as bench/editor_redraw.mjs.

    /usr/bin/python3 bench/editor_redraw_webkit.py [frames]     (starts its own Xvfb)

Runs twice: with WebKit's default accelerated 2D canvas (GL, llvmpipe on machines without a GPU)
and with the canvas drawn on the CPU (the setting enable-2d-canvas-acceleration off).
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pages", "lib"))


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    if not os.environ.get("DISPLAY"):
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable, __file__, str(frames)])
    from webkit_page import run_page

    for accelerated in (True, False):
        result, version = run_page(f"tests/fixtures/editor-redraw-bench.html?frames={frames}", timeout_s=900,
                                   settings={"enable-2d-canvas-acceleration": accelerated})
        canvas = "accelerated canvas" if accelerated else "CPU canvas"
        print(f"editor top-surface redraw, 3840x2160, 200 marks, {frames} frames, WebKitGTK {version}, {canvas}")
        for name, t in result["figures"].items():
            print(f"  {name:30} median {t['median']:.1f} ms  (min {t['min']:.1f}, max {t['max']:.1f})")
    print("  goal: at most 16 ms median (WebKit reports time in whole milliseconds)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
