#!/usr/bin/env python3
"""Checks the catalogues and prints how much of each language is translated.

Fails when po/kelvo.pot is behind the code (a text of the code it lacks, or one it still lists
that the code lost), or when a language of po/LINGUAS has a broken catalogue: one msgfmt refuses
(msgfmt --check: syntax, header, the number of plural forms), one without a Plural-Forms header,
or a translation that invents a {placeholder} or, outside plural forms, drops one. A catalogue
that is only partial passes: the texts it lacks show in English."""
import re
import subprocess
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
    """{msgid: Entry} of a .po or .pot file, without obsolete entries; the header under ""."""
    found, entry, field, fuzzy = {}, {}, None, False

    def close():
        nonlocal entry, fuzzy
        if "msgid" in entry:
            forms = [entry[k] for k in sorted((k for k in entry if k.startswith("msgstr[")), key=lambda k: int(k[7:-1]))]
            found[entry["msgid"]] = {"plural": entry.get("msgid_plural"), "forms": forms or [entry.get("msgstr", "")],
                                     "fuzzy": fuzzy}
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


def finished(entry):
    return not entry["fuzzy"] and all(entry["forms"])


def language_problems(lang, in_code):
    """What makes this language's catalogue broken, and its coverage of the code's texts."""
    path = PO / f"{lang}.po"
    if not path.exists():
        return [f"{lang}: po/LINGUAS names it, but po/{lang}.po is missing"], 0
    refused = subprocess.run(["msgfmt", "--check", "--output-file=/dev/null", str(path)],
                             capture_output=True, text=True)
    if refused.returncode != 0:
        return [f"{lang}.po is refused by msgfmt --check:\n{refused.stderr.strip()}"], 0
    catalogue = entries(path)
    problems = []
    if "Plural-Forms:" not in catalogue.get("", {"forms": [""]})["forms"][0]:
        problems.append(f"{lang}.po has no Plural-Forms header")
    done = 0
    for text in in_code:
        entry = catalogue.get(text)
        if not entry or not finished(entry):
            continue
        done += 1
        source = set(PLACE.findall(text)) | set(PLACE.findall(entry["plural"] or ""))
        for form in entry["forms"]:
            places = set(PLACE.findall(form))
            # A plural form may leave out the number ("one second"); any other keeps every place.
            if places - source or (not entry["plural"] and places != source):
                problems.append(f"{lang}.po changes the {{placeholders}} of {text!r}: {form!r}")
    return problems, done


def main():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh = Path(tmp) / "kelvo.pot"
        make_pot(fresh)
        in_code = set(entries(fresh)) - {""}
    template = set(entries(PO / "kelvo.pot")) - {""}
    for text in sorted(in_code - template):
        problems.append(f"kelvo.pot lacks a text of the code (run po/make_pot.py): {text!r}")
    for text in sorted(template - in_code):
        problems.append(f"kelvo.pot lists a text the code no longer has (run po/make_pot.py): {text!r}")

    languages = [w for w in (PO / "LINGUAS").read_text().split() if not w.startswith("#")]
    coverage = []
    for lang in languages:
        found, done = language_problems(lang, in_code)
        problems += found
        coverage.append(f"{lang} {done}/{len(in_code)} ({100 * done // len(in_code)} %)")

    for problem in problems:
        print(problem)
    print(f"{len(in_code)} texts; translated: {', '.join(coverage)}; "
          + ("no broken catalogue" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
