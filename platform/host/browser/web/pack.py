#!/usr/bin/env python3
"""Packs the programs' data files into one file the page reads before a program starts.

    pack.py OUT FILE...

OUT holds one line of JSON, {"files": [{"name", "start", "size"}, ...]} with each place counted
from the end of that line, then the files one after another. A file is named by its base name.
"""
import json
import os
import sys


def main():
    out, paths = sys.argv[1], sys.argv[2:]
    files, start = [], 0
    for path in paths:
        size = os.path.getsize(path)
        files.append({"name": os.path.basename(path), "start": start, "size": size})
        start += size
    with open(out, "wb") as package:
        package.write(json.dumps({"files": files}).encode() + b"\n")
        for path in paths:
            with open(path, "rb") as f:
                package.write(f.read())


if __name__ == "__main__":
    main()
