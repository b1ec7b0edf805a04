#!/usr/bin/env python3
"""Finds sources of a batch (unity) build that define a file-local function under a name another
source of the same batch also defines: in one batch the two overloads meet, and a call may pick the
other file's. Reads the batch files of one build tree and the objects of a separate, unbatched
tree of the same sources (or several: the first holding a source's object counts).
Usage: unity_check.py <batched tree> <source tree> <unbatched tree>...
Prints the later file of each such pair, relative to the source tree."""
import glob, os, re, subprocess, sys
from collections import defaultdict

USAGE = 'usage: unity_check.py <batched tree> <source tree> <unbatched tree>...'
if any(a in ('--help', '-h') for a in sys.argv[1:]):
    print(USAGE)
    sys.exit(0)
for a in sys.argv[1:]:
    if a.startswith('-'):
        print('unity_check.py: unknown option %s\n%s' % (a, USAGE), file=sys.stderr)
        sys.exit(2)
if len(sys.argv) < 4:
    print(USAGE, file=sys.stderr)
    sys.exit(2)
batched, src_root, singles = sys.argv[1], sys.argv[2], sys.argv[3:]
inc = re.compile(r'#include "([^"]+)"')

def strip_params(name):
    # the parameter list is the last balanced (...) group
    if not name.endswith(')') and not name.endswith(') const'):
        return name
    end = name.rfind(')')
    depth = 0
    for i in range(end, -1, -1):
        if name[i] == ')':
            depth += 1
        elif name[i] == '(':
            depth -= 1
            if depth == 0:
                return name[:i]
    return name

def local_names(obj):
    out = subprocess.run(['nm', '-C', '--defined-only', obj], capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(' ', 2)
        if len(parts) < 3 or parts[1] != 't':
            continue                                    # file-local code only
        base = strip_params(parts[2])
        if '<' in base or '{' in base or base.startswith('_') or ' ' in base.replace('(anonymous namespace)', ''):
            continue                                    # templates, lambdas, compiler helpers
        names.add(base)
    return names

hits = []
for unity in glob.glob(os.path.join(batched, '**/Unity/unity_*_cxx.cxx'), recursive=True):
    target_dir = os.path.dirname(os.path.dirname(unity))           # .../CMakeFiles/<t>.dir
    rel_target = os.path.relpath(target_dir, batched)
    files = inc.findall(open(unity).read())
    seen = {}
    for f in files:
        rel = os.path.relpath(f, src_root)
        # the object keeps the source's path below its module folder
        cands = [c for single in singles for c in
                 glob.glob(os.path.join(single, rel_target, '**', os.path.basename(f) + '.o'), recursive=True)]
        if not cands:
            print('no object for', f, file=sys.stderr)
            continue
        obj = cands[0]
        names = local_names(obj)
        text = open(f, errors='replace').read()
        for n in names:
            last = n.split('::')[-1]
            if n in seen and seen[n][0] != rel and last in text and last in seen[n][1]:
                hits.append((rel, seen[n][0], n))
        for n in names:
            seen.setdefault(n, (rel, text))
for rel, other, n in sorted(set(hits)):
    print(f'{rel}\t{other}\t{n}')
