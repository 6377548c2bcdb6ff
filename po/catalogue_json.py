#!/usr/bin/env python3
"""Writes the pages' catalogue for one language from its compiled .mo file:
{"language": "de", "direction": "ltr", "texts": {"English text": "translation", ...}}.
Reading the .mo (what msgfmt made of the .po) keeps the pages on exactly the texts the
native side uses, without a second reader of the .po format."""
import json
import struct
import sys
from pathlib import Path

RTL = {"ar", "fa", "he", "ur", "yi"}  # as base/language.cpp


def read_mo(data):
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack(order + "4I", data[4:20])

    def text(table, i):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        return data[offset:offset + length].decode("utf-8")

    texts = {}
    for i in range(count):
        original = text(originals, i)
        if original and "\x04" not in original and "\x00" not in original:  # the header, contexts, plurals
            texts[original] = text(translations, i)
    return texts


def main(language, mo_path, json_path):
    catalogue = {
        "language": language,
        "direction": "rtl" if language.split("_")[0] in RTL else "ltr",
        "texts": read_mo(Path(mo_path).read_bytes()),
    }
    out = Path(json_path)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(json.dumps(catalogue, ensure_ascii=False, sort_keys=True, indent=0) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
