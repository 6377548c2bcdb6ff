#!/usr/bin/python3
"""Installing puts the program, a valid desktop entry and metainfo (translations in) and the
icons where desktops look."""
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
            # Actions for launchers and docks, each running a command of the program; names in
            # every language of the catalogues.
            self.assertIn("\nActions=shot;full;window;\n", entry)
            for action, name, french in (("shot", "Take a screenshot", "Prendre une capture d’écran"),
                                         ("full", "Save the screen", "Enregistrer l’écran"),
                                         ("window", "Capture a window", "Capturer une fenêtre")):
                group = entry[entry.index(f"[Desktop Action {action}]"):]
                self.assertIn(f"\nName={name}\n", group)
                self.assertIn(f"\nName[fr]={french}\n", group)
                self.assertIn(f"\nExec={binary} {action}\n", group)
            self.assertIn("\nComment[ja]=画面の範囲を指定して描き込み、コピーまたは保存します\n", entry)
            self.assertIn("\nX-GNOME-UsesNotifications=true\n", entry)
            metainfo = os.path.join(prefix, "share", "metainfo", "com.maelwick.kelvo.metainfo.xml")
            result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(metainfo, encoding="utf-8") as f:
                text = f.read()
            for lang in ("de", "ar", "fr", "ja"):
                self.assertIn(f'<summary xml:lang="{lang}">', text)
            icons = os.path.join(prefix, "share", "icons", "hicolor")
            for size in (48, 192):
                with open(os.path.join(icons, f"{size}x{size}", "apps", "com.maelwick.kelvo.png"), "rb") as f:
                    header = f.read(24)
                self.assertEqual((int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")), (size, size))
            self.assertTrue(os.path.isfile(os.path.join(icons, "symbolic", "apps", "com.maelwick.kelvo-symbolic.svg")))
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
