#!/usr/bin/env python3
"""The inputs of a precompiled header, so that the build makes it again whenever one of them
changed: also a system header a package upgrade replaced with an older time than the header's own
(ninja compares times only for "newer"; clang refuses a header whose input differs at all).

  pch_inputs.py record <depfile> <manifest>   after the header is made: each input's time, size, path
  pch_inputs.py check <manifest> <stamp>...   before each build, in pairs: a stamp is touched (the
                                              header is then made again) when its manifest is
                                              missing or an input's time or size differs from it
"""
import os
import sys


def inputs(depfile):
    """The files a make-style dependency file names after its target."""
    with open(depfile) as f:
        text = f.read().replace('\\\n', ' ')
    text = text.split(':', 1)[1] if ':' in text else ''
    names, name, i = [], '', 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text) and text[i + 1] in ' #':
            name += text[i + 1]
            i += 2
            continue
        if c.isspace():
            if name:
                names.append(name)
            name = ''
        else:
            name += c
        i += 1
    if name:
        names.append(name)
    return names


def state(path):
    st = os.stat(path)
    return '%d %d' % (st.st_mtime_ns, st.st_size)


def record(depfile, manifest):
    lines = ['%s %s\n' % (state(p), os.path.abspath(p)) for p in inputs(depfile)]
    with open(manifest + '.new', 'w') as f:
        f.writelines(lines)
    os.replace(manifest + '.new', manifest)


def changed(manifest):
    """The first input of the manifest that is not as noted, or the manifest itself when missing."""
    try:
        with open(manifest) as f:
            lines = f.read().splitlines()
    except OSError:
        return manifest
    for line in lines:
        mtime, size, path = line.split(' ', 2)
        try:
            if state(path) != mtime + ' ' + size:
                return path
        except OSError:
            return path
    return None


def check(pairs):
    for manifest, stamp in zip(pairs[0::2], pairs[1::2]):
        why = changed(manifest)
        if why is None and os.path.exists(stamp):
            continue
        if why and os.path.exists(manifest):
            print('%s: %s changed: made again' % (os.path.basename(os.path.dirname(stamp)), why))
        with open(stamp, 'a'):
            os.utime(stamp)


if __name__ == '__main__':
    if len(sys.argv) >= 2 and sys.argv[1] in ('--help', '-h'):
        print(__doc__.strip())
    elif len(sys.argv) == 4 and sys.argv[1] == 'record':
        record(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == 'check' and len(sys.argv) % 2 == 0:
        check(sys.argv[2:])
    else:
        print('usage: pch_inputs.py record <depfile> <manifest> | check <manifest> <stamp>...', file=sys.stderr)
        sys.exit(2)
