#!/usr/bin/python3
"""Installing puts the program, a valid desktop entry and the icon where desktops look."""
import os
import subprocess
import tempfile
import unittest


class InstallTest(unittest.TestCase):
    def test_install_into_a_prefix(self):
        build = os.path.dirname(os.environ["KELVO_BIN"])
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            binary = os.path.join(prefix, "bin", "kelvo")
            self.assertTrue(os.access(binary, os.X_OK))
            desktop = os.path.join(prefix, "share", "applications", "com.maelwick.kelvo.desktop")
            result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout.strip(), "")
            with open(desktop) as f:
                entry = f.read()
            self.assertIn("Name=Kelvo\n", entry)
            self.assertIn("Icon=com.maelwick.kelvo\n", entry)
            # The entry names the program where this install put it, whatever prefix the
            # build was configured with.
            self.assertIn(f"Exec={binary}\n", entry)
            # KWin hands its screenshots only to a program whose entry grants them.
            self.assertIn("X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n", entry)
            metainfo = os.path.join(prefix, "share", "metainfo", "com.maelwick.kelvo.metainfo.xml")
            result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            icon = os.path.join(prefix, "share", "icons", "hicolor", "192x192", "apps", "com.maelwick.kelvo.png")
            self.assertTrue(os.path.isfile(icon))
            # The manual page and the bash completion, written from the program's own option table.
            with open(os.path.join(prefix, "share", "man", "man1", "kelvo.1")) as f:
                self.assertEqual(f.read(), subprocess.run([binary, "--print-man-page"], capture_output=True,
                                                          text=True, check=True).stdout)
            completion = os.path.join(prefix, "share", "bash-completion", "completions", "kelvo")
            offered = subprocess.run(["bash", "-c", f"source '{completion}'; COMP_WORDS=(kelvo full --mon); "
                                      "COMP_CWORD=2; _kelvo; echo ${COMPREPLY[*]}"], capture_output=True, text=True)
            self.assertEqual(offered.stdout, "--monitor\n")
            # The installed program finds its web-process extension relative to itself.
            extension = os.path.join(prefix, "lib", "kelvo", "webext")
            self.assertTrue(any(name.endswith(".so") for name in os.listdir(extension)))


if __name__ == "__main__":
    unittest.main()
