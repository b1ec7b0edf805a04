#!/usr/bin/env python3
"""Every program the README names, as a person first tries it: --help and -h print its usage on
standard output with status 0, an unknown option is refused in words naming it with status 2, and
neither makes anything in the working folder or the user's folders. The web configurator keeps its
own command line (/name:value options): --help is refused there too, and the refusal shows its
usage and where it is written.

usage: programs_usage_test.py <source dir> <build dir>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from script_checks import check, finish, tree

SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
BIN = os.path.join(BUILD, 'bin')


# The program's words before the option: what a person types.
PROGRAMS = [
    ('scripts/run', [os.path.join(SOURCE, 'scripts', 'run')]),
    ('scripts/run desktop', [os.path.join(SOURCE, 'scripts', 'run'), 'desktop']),
    ('scripts/run simulator', [os.path.join(SOURCE, 'scripts', 'run'), 'simulator']),
    ('zltbrowser', [os.path.join(BIN, 'zltbrowser')]),
    ('telsim', [os.path.join(BIN, 'telsim')]),
    ('offline-db', [os.path.join(BIN, 'offline-db')]),
    ('online-db', [os.path.join(BIN, 'online-db')]),
    ('reg', [os.path.join(BIN, 'reg')]),
    ('regsvr', [os.path.join(BIN, 'regsvr')]),
    ('frvsignond', [os.path.join(BIN, 'frvsignond')]),
    ('dbexp', [os.path.join(BIN, 'dbexp')]),
    ('dbimp', [os.path.join(BIN, 'dbimp')]),
    ('private_dir', [os.path.join(BIN, 'private_dir')]),
]
# What each word gets: status, the stream and the words there.
ASKED = [
    ('--help', 0, 'stdout', 'usage: '),
    ('-h', 0, 'stdout', 'usage: '),
    ('--frobnicate', 2, 'stderr', '--frobnicate'),
]

work = tempfile.mkdtemp(prefix='programs-usage-')
try:
    def run(command):
        home = tempfile.mkdtemp(dir=work)
        cwd = tempfile.mkdtemp(dir=work)
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'OSTIVA_DATA_DIR', 'OSTIVA_MODULE_DIR', 'XDG_RUNTIME_DIR')}
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, 'data'), XDG_CONFIG_HOME=os.path.join(home, 'config'),
                   XDG_STATE_HOME=os.path.join(home, 'state'), TMPDIR=home, RUN_BUILT=BUILD, LC_ALL='C.UTF-8')
        result = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=120)
        return result, tree(cwd) + tree(home)

    for name, command in PROGRAMS:
        for word, status, stream, words in ASKED:
            result, made = run(command + [word])
            what = '%s %s' % (name, word)
            check(result.returncode == status, '%s: status %d (%d: %r)' % (what, status, result.returncode,
                                                                          result.stderr[-300:]))
            check(words in getattr(result, stream), '%s: says %r on %s (%r)' % (what, words, stream,
                                                                              getattr(result, stream)[-300:]))
            check(made == [], '%s: makes nothing (%s)' % (what, made))
    # scripts/test: its usage before anything is installed or built (its other words are ctest's).
    for word in ('--help', '-h'):
        result, made = run([os.path.join(SOURCE, 'scripts', 'test'), word])
        check(result.returncode == 0 and 'usage: scripts/test' in result.stdout,
              'scripts/test %s: the usage (%d: %r)' % (word, result.returncode, result.stdout[-300:]))
        check(made == [], 'scripts/test %s: makes nothing (%s)' % (word, made))
    # The web configurator's own command line: refused, with its usage and where it is written.
    for word in ('--help', '-h', 'frobnicate'):
        result, made = run([os.path.join(BIN, 'zuzo15'), word])
        what = 'zuzo15 %s' % word
        check(result.returncode == 2, '%s: status 2 (%d)' % (what, result.returncode))
        check('bad command line: file arguments not supported' in result.stderr and
              'usage: zuzo15 /dbpath:<folder>' in result.stderr and 'web/server/main.cpp' in result.stderr,
              '%s: the refusal, the usage and where it is written (%r)' % (what, result.stderr))
        check(made == [], '%s: makes nothing (%s)' % (what, made))
    # A first port that is no port: refused naming the variable, before anything starts.
    env_case = subprocess.run([os.path.join(SOURCE, 'scripts', 'run')], cwd=work, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, RUN_BUILT=BUILD, ZUZO_PORT='abc', HOME=os.path.join(work, 'none'),
                                       XDG_DATA_HOME=os.path.join(work, 'none', 'data')))
    check(env_case.returncode == 2 and 'ZUZO_PORT=abc' in env_case.stderr,
          'ZUZO_PORT=abc: refused naming the variable (%d: %r)' % (env_case.returncode, env_case.stderr))
    check(not os.path.exists(os.path.join(work, 'none')), 'ZUZO_PORT=abc: makes nothing')
finally:
    shutil.rmtree(work, ignore_errors=True)

finish('every program\'s usage: all cases passed')
