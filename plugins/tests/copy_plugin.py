#!/usr/bin/env python3
"""A plug-in folder copied under a new name, as whoever starts a plug-in from the model does.

Copies the folder SOURCE to DEST (left as it is when nothing changed, so that the build keeps
what it built), with NAME replaced by NEW_NAME in every file's text and name, and each class id of
classes.tsv replaced by one derived from the new name, so that the copy and the model can be
registered side by side. Usage: copy_plugin.py SOURCE DEST NAME NEW_NAME
"""
import os
import re
import sys
import uuid

GUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}")


def copied(text, name, new_name):
    text = text.replace(name, new_name)
    return GUID.sub(lambda m: "{" + str(uuid.uuid5(uuid.NAMESPACE_OID, new_name + m.group(0))).upper() + "}", text)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, dest, name, new_name = sys.argv[1:]
    wanted = set()
    for directory, _, files in os.walk(source):
        for file_name in files:
            path = os.path.join(directory, file_name)
            rel = os.path.relpath(path, source).replace(name, new_name)
            with open(path, "rb") as f:
                data = f.read()
            try:
                data = copied(data.decode("utf-8"), name, new_name).encode("utf-8")
            except UnicodeDecodeError:
                pass  # a picture or another binary file: copied as it is
            write_if_changed(os.path.join(dest, rel), data)
            wanted.add(rel)
    # What the model no longer has goes from the copy.
    for directory, _, files in os.walk(dest):
        for file_name in files:
            path = os.path.join(directory, file_name)
            if os.path.relpath(path, dest) not in wanted:
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
