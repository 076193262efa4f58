"""Parses every .html file in a folder with html5lib and prints each parse
error as "FILE: line:col error"; exits 1 when there is any.
Usage: /usr/bin/python3 html5lib_check.py FOLDER"""
import os
import sys

import html5lib

bad = 0
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith(".html"):
        continue
    with open(os.path.join(folder, name), "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=False)
    if name.endswith(".fragment.html"):
        parser.parseFragment(data.decode("utf-8"), container="body")
    else:
        parser.parse(data)
    for pos, code, _ in parser.errors:
        print(f"{name}: {pos[0]}:{pos[1]} {code}")
        bad += 1
sys.exit(1 if bad else 0)
