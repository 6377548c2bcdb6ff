#!/usr/bin/python3
"""The source package builds as a distribution builds it and passes what packagers check:
scripts/check-debian-package runs dpkg-buildpackage -us -uc on a copy of the tree, then lintian
-EvIL +pedantic (every tag shown is a failure unless overridden with its reason), hardening-check
on each program and module, blhc on the build log, and looks for the build path in the binaries.
About a minute and a half on a machine with a few cores."""
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.environ.get("KELVO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")))


@unittest.skipUnless(shutil.which("dh") and shutil.which("hardening-check") and shutil.which("blhc"),
                     "needs debhelper, devscripts and blhc (scripts/deps --test)")
class SourcePackage(unittest.TestCase):
    def test_builds_and_passes_lintian_hardening_check_and_blhc(self):
        with tempfile.TemporaryDirectory(prefix="kelvo-debian-") as out:
            result = subprocess.run([os.path.join(SOURCE, "scripts", "check-debian-package"), out],
                                    capture_output=True, text=True, timeout=1200)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("check-debian-package: passed", result.stdout)
            # The source package too, as an upload carries it.
            self.assertTrue([name for name in os.listdir(out) if name.endswith(".dsc")])


if __name__ == "__main__":
    unittest.main()
