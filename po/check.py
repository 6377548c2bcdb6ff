#!/usr/bin/env python3
"""Fails when the catalogues are behind the code: a text in the code that po/kelvo.pot lacks
(or one it still lists that the code lost), or a language of po/LINGUAS whose .po misses a
text of kelvo.pot, leaves it untranslated or fuzzy, or drops or invents a {placeholder}."""
import re
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_pot import ROOT, make_pot  # noqa: E402

PO = ROOT / "po"
PLACE = re.compile(r"\{(\w+)\}")


def unquote(text):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text[1:-1])


def entries(path):
    """{msgid: (msgstr, fuzzy)} of a .po or .pot file, without its header and obsolete entries."""
    found, entry, field, fuzzy = {}, {}, None, False

    def close():
        nonlocal entry, fuzzy
        if entry.get("msgid"):
            found[entry["msgid"]] = (entry.get("msgstr", ""), fuzzy)
        entry, fuzzy = {}, False

    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        if not line.strip():
            close()
        elif line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
        elif line.startswith("#"):
            continue
        elif line.startswith('"') and field:
            entry[field] += unquote(line)
        else:
            keyword, _, rest = line.partition(" ")
            field = keyword
            entry[field] = unquote(rest)
    return found


def main():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh = Path(tmp) / "kelvo.pot"
        make_pot(fresh)
        in_code = set(entries(fresh))
    template = set(entries(PO / "kelvo.pot"))
    for text in sorted(in_code - template):
        problems.append(f"kelvo.pot lacks a text of the code (run po/make_pot.py): {text!r}")
    for text in sorted(template - in_code):
        problems.append(f"kelvo.pot lists a text the code no longer has (run po/make_pot.py): {text!r}")

    languages = [w for w in (PO / "LINGUAS").read_text().split() if not w.startswith("#")]
    for lang in languages:
        catalogue = entries(PO / f"{lang}.po")
        for text in sorted(in_code):
            if text not in catalogue:
                problems.append(f"{lang}.po misses {text!r} (run msgmerge --update po/{lang}.po po/kelvo.pot)")
                continue
            translation, fuzzy = catalogue[text]
            if fuzzy or not translation:
                problems.append(f"{lang}.po has no finished translation of {text!r}")
            elif set(PLACE.findall(translation)) != set(PLACE.findall(text)):
                problems.append(f"{lang}.po changes the {{placeholders}} of {text!r}: {translation!r}")
        for text in sorted(set(catalogue) - in_code):
            problems.append(f"{lang}.po translates a text the code no longer has: {text!r}")

    for problem in problems:
        print(problem)
    print(f"{len(in_code)} texts, languages: {' '.join(languages)}: "
          + ("complete" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
