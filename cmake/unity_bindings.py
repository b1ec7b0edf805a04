#!/usr/bin/env python3
"""Checks that batching changes no name a source uses: for every batch (unity) file given, each
reference to a function, a variable or an enumerator in one of its sources must bind, in the
batch, to the declaration it binds to when that source is compiled alone. A file-local helper of
another source of the batch, or a namespace another source's using-directive opened, that takes
over a call is printed with both places. Needs clang-query (package clang-tools).
Usage: unity_bindings.py <build tree> <batch file>...   (e.g. <tree>/config/routines/CMakeFiles/
kfgr.dir/Unity/unity_*.cxx). Exits with 1 when a reference differs."""
import json, os, re, shutil, subprocess, sys, tempfile

QUERY = 'clang-query-14' if shutil.which('clang-query-14') else 'clang-query'
# File-local declarations compare by place; a declaration with linkage only when the batch binds
# it in a header (in a batch, a source's definition of a header's declaration is seen first).
LOCAL = ('anyOf(hasAncestor(namespaceDecl(isAnonymous())), functionDecl(isStaticStorageClass()), '
         'varDecl(isStaticStorageClass()))')
TARGET = 'namedDecl(anyOf(functionDecl(), varDecl(hasGlobalStorage()), enumConstantDecl()), %s)'
MATCH = 'match declRefExpr(isExpansionInFileMatching("%s"), to(' + TARGET + '.bind("callee"))).bind("ref")\n'
RECORD = re.compile(r'^\s*(struct|class|union)\b')
BINDS = re.compile(r'^(\S+):(\d+):(\d+): note: "(ref|callee)" binds here')


def bindings(command, directory, source, pattern, scratch):
    # GCC's precompiled header is no use to clang: the header list is read as text instead.
    def as_text(m):
        copy = os.path.join(scratch, m.group(1).replace('/', '_'))
        shutil.copy(m.group(1), copy)
        return '-include ' + copy
    command = re.sub(r'-include (\S+cmake_pch\.hxx)', as_text, command)
    with open(os.path.join(scratch, 'compile_commands.json'), 'w') as f:
        json.dump([{'directory': directory, 'command': command, 'file': source}], f)
    query = os.path.join(scratch, 'query.txt')
    with open(query, 'w') as f:
        f.write('set output diag\nset bind-root false\n')
        f.write(MATCH % (pattern, LOCAL) + MATCH % (pattern, 'unless(%s)' % LOCAL))
    out = subprocess.run([QUERY, '-p', scratch, '-f', query, source], capture_output=True, text=True).stdout
    found, callee, section = {}, None, 0
    for line in out.splitlines():
        if re.match(r'^\d+ match(es)?\.$', line):
            section += 1
        m = BINDS.match(line)
        if not m:
            continue
        place = '%s:%s:%s' % (os.path.realpath(m.group(1)), m.group(2), m.group(3))
        if m.group(4) == 'callee':
            callee = place
        else:
            found.setdefault(place, set()).add(('local' if section == 0 else 'linked', callee))
    return found


def main():
    build, batches = sys.argv[1], sys.argv[2:]
    with open(os.path.join(build, 'compile_commands.json')) as f:
        commands = {e['file']: e for e in json.load(f)}
    differences = 0
    scratch = tempfile.mkdtemp()
    try:
        for batch in batches:
            entry = commands[os.path.realpath(batch)]
            with open(batch) as f:
                sources = re.findall(r'#include "([^"]+)"', f.read())
            pattern = '(' + '|'.join(re.escape(s) for s in sources) + ')$'
            whole = bindings(entry['command'], entry['directory'], entry['file'], pattern, scratch)
            for source in sources:
                with open(source) as f:
                    lines = f.read().split('\n')
                alone = bindings(entry['command'].replace(entry['file'], source), entry['directory'], source,
                                 re.escape(source) + '$', scratch)
                for ref, callees in whole.items():
                    if not ref.startswith(source + ':'):
                        continue
                    # a class's implicit members, which a batch may define for another source's use
                    if RECORD.match(lines[int(ref.split(':')[-2]) - 1]):
                        continue
                    was = alone.get(ref, set())
                    local_now = {c for k, c in callees if k == 'local'}
                    local_was = {c for k, c in was if k == 'local'}
                    linked_now = {c for k, c in callees if k == 'linked' and '.cpp:' not in c}
                    linked_was = {c for k, c in was if k == 'linked'}
                    if local_now != local_was or not linked_now <= linked_was:
                        differences += 1
                        print('%s binds in the batch to %s, alone to %s' %
                              (ref, sorted(c for _, c in callees), sorted(c for _, c in was)))
            print('checked %s: %d sources, %d references' % (batch, len(sources), len(whole)), flush=True)
    finally:
        shutil.rmtree(scratch)
    print('%d references bind differently' % differences)
    return 1 if differences else 0


if __name__ == '__main__':
    sys.exit(main())
