#!/usr/bin/python3
"""Adding a language is a .po file and a line in po/LINGUAS: a partial catalogue builds into the
program's catalogue, the pages', the desktop entry and the metainfo, and the check passes and
says how much is translated; a broken catalogue fails the check. Works on a copy of the tree."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.environ.get("KELVO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")))
HEADER = """msgid ""
msgstr ""
"Language: es\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
{plural}
"""
PLURAL = '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"'
PARTIAL = """
msgid "Take a screenshot"
msgstr "Hacer una captura de pantalla"

msgid "Save the screen"
msgstr "Guardar la pantalla"

msgid "The desktop did not answer the screenshot request within {seconds} second."
msgid_plural "The desktop did not answer the screenshot request within {seconds} seconds."
msgstr[0] "El escritorio no respondió a la petición de captura en {seconds} segundo."
msgstr[1] "El escritorio no respondió a la petición de captura en {seconds} segundos."
"""


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


class NewLanguage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kelvo-catalogues-")
        cls.tree = os.path.join(cls.tmp, "tree")
        files = run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z"], cwd=SOURCE, check=True).stdout
        for path in filter(None, files.split("\0")):
            if os.path.isfile(os.path.join(SOURCE, path)):
                os.makedirs(os.path.join(cls.tree, os.path.dirname(path)), exist_ok=True)
                shutil.copy2(os.path.join(SOURCE, path), os.path.join(cls.tree, path))
        with open(os.path.join(cls.tree, "po", "LINGUAS"), "a") as f:
            f.write("es\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def write_catalogue(self, text):
        with open(os.path.join(self.tree, "po", "es.po"), "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        return run(["python3", os.path.join(self.tree, "po", "check.py")])

    def test_a_partial_catalogue_builds_and_the_check_reports_its_coverage(self):
        self.write_catalogue(HEADER.format(plural=PLURAL) + PARTIAL)
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"es 3/\d+ \(\d %\)")
        self.assertRegex(result.stdout, r"\bfr \d+/\d+ \(\d+ %\)")

        build = os.path.join(self.tmp, "build")
        configured = run(["cmake", "-S", self.tree, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                          "-DKELVO_BENCHMARKS=OFF"])
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        built = run(["cmake", "--build", build, "--target", "kelvo_catalogues", "kelvo-pages.c"])
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        self.assertTrue(os.path.isfile(os.path.join(build, "locale", "es", "LC_MESSAGES", "kelvo.mo")))
        with open(os.path.join(build, "page-catalogues", "locale", "es.json"), encoding="utf-8") as f:
            texts = json.load(f)["texts"]
        self.assertEqual(texts, {"Take a screenshot": "Hacer una captura de pantalla", "Save the screen": "Guardar la pantalla"})
        with open(os.path.join(build, "com.maelwick.kelvo.desktop.in"), encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("\nName[es]=Hacer una captura de pantalla\n", entry)  # the action "shot"
        self.assertNotIn("Comment[es]=", entry)  # untranslated: English for everyone
        with open(os.path.join(build, "com.maelwick.kelvo.metainfo.xml"), encoding="utf-8") as f:
            self.assertIn('xml:lang="fr"', f.read())

    def test_broken_catalogues_fail_the_check(self):
        cases = {
            # msgfmt refuses plural forms without the header, but not a catalogue that has none yet.
            "no Plural-Forms header": (HEADER.format(plural="") + '\nmsgid "Save"\nmsgstr "Guardar"\n',
                                       "has no Plural-Forms header"),
            "a placeholder made up": (HEADER.format(plural=PLURAL) + '\nmsgid "Saved: {path}"\nmsgstr "Guardado: {file}"\n',
                                      "changes the {placeholders}"),
            "a placeholder dropped": (HEADER.format(plural=PLURAL) + '\nmsgid "Saved: {path}"\nmsgstr "Guardado"\n',
                                      "changes the {placeholders}"),
            "a plural form too many": (HEADER.format(plural=PLURAL) + PARTIAL.replace(
                'segundos."\n', 'segundos."\nmsgstr[2] "otro"\n'), "refused by msgfmt"),
            "not a catalogue": (HEADER.format(plural=PLURAL) + 'msgid "Save"\n', "refused by msgfmt"),
        }
        for name, (text, message) in cases.items():
            with self.subTest(name):
                self.write_catalogue(text)
                result = self.check()
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(message, result.stdout)


if __name__ == "__main__":
    unittest.main()
