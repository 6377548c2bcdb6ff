#!/usr/bin/env python3
"""Writes the template of every text the user reads (po/kelvo.pot unless another file is named):
_(), N_() and P_() in the native code, t() in the pages' scripts, the texts of the pages' HTML
(po/html_texts.py), and those of the desktop entry and the metainfo (data/). Places are files only, no line numbers, so the template changes only when
texts do. After a change of texts: po/make_pot.py, then msgmerge --update po/<lang>.po po/kelvo.pot."""
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NATIVE_FOLDERS = ("base", "app", "settings", "hotkeys", "capture", "output", "platform")
SKIPPED = ("platform/fake/",)  # test doubles: nobody reads their texts


def sources(folders, suffixes):
    found = []
    for folder in folders:
        for path in sorted((ROOT / folder).rglob("*")):
            relative = path.relative_to(ROOT).as_posix()
            if path.suffix in suffixes and "node_modules" not in relative and not relative.startswith(SKIPPED):
                found.append(relative)
    return found


def xgettext(language, keywords, files, out):
    subprocess.run(["xgettext", "--from-code=UTF-8", f"--language={language}", "--add-location=file",
                    "--no-wrap", "--sort-by-file", "--package-name=kelvo", "-o", out,
                    *[f"--keyword={k}" for k in keywords], *files], cwd=ROOT, check=True)


def make_pot(out):
    with tempfile.TemporaryDirectory() as tmp:
        parts = [f"{tmp}/native.pot", f"{tmp}/scripts.pot", f"{tmp}/html.pot", f"{tmp}/desktop.pot", f"{tmp}/metainfo.pot"]
        xgettext("C++", ["_", "N_", "P_:1,2"], sources(NATIVE_FOLDERS, {".cpp", ".h"}), parts[0])
        xgettext("JavaScript", ["t"], sources(["pages"], {".js"}), parts[1])
        html = subprocess.run([sys.executable, str(ROOT / "po/html_texts.py"), *sources(["pages"], {".html"})],
                              cwd=ROOT, check=True, capture_output=True, text=True).stdout
        Path(parts[2]).write_text(html, encoding="utf-8")
        # msgfmt --desktop and --xml put these translations back into the files (cmake/translations.cmake).
        xgettext("Desktop", [], ["data/com.maelwick.kelvo.desktop.in"], parts[3])
        subprocess.run(["xgettext", "--from-code=UTF-8", "--add-location=file", "--no-wrap", "--package-name=kelvo",
                        "--its=/usr/share/gettext/its/metainfo.its", "-o", parts[4],
                        "data/com.maelwick.kelvo.metainfo.xml.in"], cwd=ROOT, check=True)
        # xgettext writes nothing when a kind of source has no texts yet.
        present = [p for p in parts if Path(p).exists()]
        merged = subprocess.run(["msgcat", "--use-first", "--no-wrap", "--add-location=file", *present],
                                cwd=ROOT, check=True, capture_output=True, text=True).stdout
    # Without its creation time the template changes only when the texts do.
    lines = [line for line in merged.splitlines(keepends=True) if not line.startswith('"POT-Creation-Date:')]
    Path(out).write_text("".join(lines), encoding="utf-8")


if __name__ == "__main__":
    make_pot(Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "po/kelvo.pot")
