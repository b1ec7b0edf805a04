#!/usr/bin/env python3
"""Every picture the web configurator's pages, scripts and style sheets name ("/images/<file>")
is in the web root it serves: a missing one shows as a broken picture in the browser.

usage: pictures_check.py <web root> <source folder>...
"""
import os
import re
import sys

PICTURE = re.compile(r"/images/([A-Za-z0-9_.-]+\.(?:gif|png|jpg|ico))")


def main():
    root, sources = sys.argv[1], sys.argv[2:]
    named = {}
    for folder in sources:
        for base, _, files in os.walk(folder):
            if os.sep + 'tests' in base:
                continue
            for name in files:
                if not name.endswith(('.cpp', '.h', '.js', '.css', '.html', '.txt')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for picture in PICTURE.findall(f.read()):
                        named.setdefault(picture, path)
    missing = sorted(p for p in named if not os.path.isfile(os.path.join(root, 'images', p)))
    for picture in missing:
        print('missing /images/%s (named in %s)' % (picture, named[picture]))
    print('%d pictures named, %d missing' % (len(named), len(missing)))
    return 1 if missing or not named else 0


sys.exit(main())
