#!/usr/bin/env python3
"""Prints, as a .pot, the texts of HTML pages that pages/shared/i18n.js translates: every text
between tags and the aria-label, title, placeholder and alt attributes, with runs of white space
made one space, except inside script, style and elements marked translate="no"."""
import re
import sys
from html.parser import HTMLParser

ATTRIBUTES = ("aria-label", "title", "placeholder", "alt")  # as pages/shared/i18n.js
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


def spaced(text):
    return re.sub(r"\s+", " ", text).strip()


class Texts(HTMLParser):
    def __init__(self, found):
        super().__init__(convert_charrefs=True)
        self.found = found
        self.open = []  # for each open element: whether its texts stay untranslated

    def quiet(self):
        return bool(self.open) and self.open[-1]

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        quiet = self.quiet() or tag in ("script", "style") or attrs.get("translate") == "no"
        if not quiet:
            for name in ATTRIBUTES:
                if spaced(attrs.get(name) or ""):
                    self.found.append(spaced(attrs[name]))
        if tag not in VOID:
            self.open.append(quiet)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag not in VOID and self.open:
            self.open.pop()

    def handle_data(self, data):
        if spaced(data) and not self.quiet():
            self.found.append(spaced(data))


def po_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main(paths):
    seen = {}
    for path in paths:
        found = []
        with open(path, encoding="utf-8") as f:
            Texts(found).feed(f.read())
        for text in found:
            seen.setdefault(text, []).append(path)
    out = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', ""]
    for text, where in seen.items():
        out += ["#: " + " ".join(dict.fromkeys(where)), "msgid " + po_string(text), 'msgstr ""', ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1:])
