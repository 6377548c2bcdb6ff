#!/usr/bin/python3
"""The default browser and file manager of the test session: records what it was asked to open."""
import sys

with open(sys.argv[1], "a", encoding="utf-8") as f:
    for uri in sys.argv[2:]:
        f.write(uri + "\n")
