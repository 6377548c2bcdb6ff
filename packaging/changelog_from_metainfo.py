#!/usr/bin/python3
"""Prints the package's changelog, in Debian's format, from the release notes of a metainfo
file, newest release first: the release notes are kept in one place only."""
import datetime
import email.utils
import sys
import textwrap
import xml.etree.ElementTree as ET

MAINTAINER = "maelwick <packages@maelwick.example>"


def items(description):
    """The notes of one release as lines: each paragraph and each list item."""
    for element in description.iter():
        if element.tag in ("p", "li"):
            text = " ".join("".join(element.itertext()).split())
            if text:
                yield text


def entry(package, release):
    day = datetime.datetime.strptime(release.get("date"), "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    description = release.find("description")
    notes = list(items(description)) if description is not None else []
    lines = [textwrap.fill(text, width=78, initial_indent="  * ", subsequent_indent="    ")
             for text in notes or ["Released."]]
    return (f"{package} ({release.get('version')}) unstable; urgency=medium\n\n" + "\n".join(lines)
            + f"\n\n -- {MAINTAINER}  {email.utils.format_datetime(day)}\n")


def main(metainfo, package):
    releases = ET.parse(metainfo).getroot().iter("release")
    sys.stdout.write("\n".join(entry(package, release) for release in releases))


if __name__ == "__main__":
    main(*sys.argv[1:3])
