#!/usr/bin/env python3
""".ci/run's words as a person types them: --help and -h print its usage (status 0), any other
argument is refused in words (status 2), and neither runs anything: the tests are not started and
build/ is left as it was. The script runs as a copy in a tree of the test's own, whose
scripts/test only notes that it was started, so that a CI started by mistake removes nothing of
the real tree.

usage: ci_run_test.py <source dir>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from script_checks import check, finish

SOURCE = os.path.abspath(sys.argv[1])

work = tempfile.mkdtemp(prefix='ci-run-')
try:
    os.makedirs(os.path.join(work, '.ci'))
    os.makedirs(os.path.join(work, 'scripts'))
    os.makedirs(os.path.join(work, 'build'))
    shutil.copy(os.path.join(SOURCE, '.ci', 'run'), os.path.join(work, '.ci', 'run'))
    started = os.path.join(work, 'tests-started')
    with open(os.path.join(work, 'scripts', 'test'), 'w') as f:
        f.write('#!/bin/sh\ntouch "%s"\n' % started)
    os.chmod(os.path.join(work, 'scripts', 'test'), 0o755)
    with open(os.path.join(work, 'build', 'kept'), 'w') as f:
        f.write('a tree built before')

    def run(args):
        return subprocess.run([os.path.join(work, '.ci', 'run')] + args, cwd=work, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def nothing_ran(what):
        check(not os.path.exists(started), what + ': the tests were not started')
        check(os.path.exists(os.path.join(work, 'build', 'kept')), what + ': build/ is as it was')

    for words in (['--help'], ['-h']):
        result = run(words)
        check(result.returncode == 0 and result.stdout.startswith('usage: .ci/run') and result.stderr == '',
              '.ci/run %s prints the usage, status 0 (%d, %r)' % (words[0], result.returncode, result.stderr))
        nothing_ran('.ci/run ' + words[0])
    for words in (['--nonsense'], ['-x'], ['release'], ['--help', 'more'], ['']):
        what = '.ci/run ' + ' '.join(repr(w) for w in words)
        result = run(words)
        check(result.returncode == 2 and 'takes no argument' in result.stderr and 'usage: .ci/run' in result.stderr
              and result.stdout == '', what + ' is refused in words, status 2 (%d, %r)' % (result.returncode,
                                                                                          result.stderr))
        nothing_ran(what)
finally:
    shutil.rmtree(work, ignore_errors=True)
finish('.ci/run: ok')
