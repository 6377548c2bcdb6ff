"""The editor's geometry and drawing modules in WebKitGTK, the engine the program shows them in:
the same geometry table as the Chromium page tests, plus drawing checks read back by pixels."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pages", "lib"))


def main():
    if not os.environ.get("DISPLAY"):
        # Re-run under a private X server.
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", sys.executable, __file__])
    from webkit_page import run_page

    result, version = run_page("tests/fixtures/editor-engine-check.html")
    for f in result["failures"]:
        print("FAIL", f, file=sys.stderr)
    print(f"WebKitGTK {version}: {result['cases']} geometry cases and drawing checks, {len(result['failures'])} failures")
    return 1 if result["failures"] else 0


if __name__ == "__main__":
    sys.exit(main())
