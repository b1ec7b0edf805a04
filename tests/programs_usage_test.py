#!/usr/bin/env python3
"""Every program, as a person first tries it: each executable installed in build/bin and each
in scripts/ (found by listing them, so that a new one cannot be missed), and the commands the
README names: --help and -h print its usage on standard output with status 0, an unknown option is
refused in words naming it with status 2, and neither makes anything in the working folder or the
user's folders. The web configurator keeps its own command line (/name:value options): --help is
refused there too, and the refusal shows its usage and where it is written; scripts/test hands
its other words to ctest.

usage: programs_usage_test.py <source dir> <build dir>
"""
import concurrent.futures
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
# Every other executable of build/bin and scripts/, by listing: the web configurator and
# scripts/test are checked on their own below.
OWN_WAYS = {'zuzo15', 'test'}
named = {command[0] for _, command in PROGRAMS if len(command) == 1}
for folder in (BIN, os.path.join(SOURCE, 'scripts')):
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if entry in OWN_WAYS or path in named or not os.path.isfile(path) or not os.access(path, os.X_OK):
            continue
        PROGRAMS.append((os.path.relpath(path, os.path.dirname(folder)), [path]))
# What an unknown option is told, where it is not "unknown option --frobnicate".
REFUSALS = {
    'scripts/run': '"--frobnicate" is neither a command',
    'scripts/run desktop': 'desktop has no option --frobnicate',
    'scripts/run simulator': 'simulator has no option --frobnicate',
    'scripts/mutation_sample.py': 'mutation_sample.py: error: ',
}
# What each word gets: status, the stream and the words there (None: the program's refusal).
ASKED = [
    ('--help', 0, 'stdout', 'usage: '),
    ('-h', 0, 'stdout', 'usage: '),
    ('--frobnicate', 2, 'stderr', None),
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

    def asked(case):
        (name, command), (word, status, stream, words) = case
        words = words or REFUSALS.get(name, 'unknown option --frobnicate')
        try:
            result, made = run(command + [word])
        except subprocess.TimeoutExpired:
            return ['%s %s: ended within 120 s' % (name, word)]
        what = '%s %s' % (name, word)
        failed = []
        if result.returncode != status:
            failed.append('%s: status %d (%d: %r)' % (what, status, result.returncode, result.stderr[-300:]))
        if words not in getattr(result, stream):
            failed.append('%s: says %r on %s (%r)' % (what, words, stream, getattr(result, stream)[-300:]))
        elif status == 0 and stream == 'stdout' and words == 'usage: ':
            # The usage names the program as it is typed (its own name).
            usage = next(line for line in result.stdout.splitlines() if 'usage: ' in line)
            named = (usage.split('usage: ', 1)[1].split() or [''])[0]
            if not (named == command[0] or command[0].endswith('/' + named)):
                failed.append('%s: the usage names the program as %s is typed (%r)' % (what, command[0], usage))
        if made:
            failed.append('%s: makes nothing (%s)' % (what, made))
        return failed

    cases = [(program, word) for program in PROGRAMS for word in ASKED]
    # `scripts/run desktop help` is its usage too (no picture named "help").
    cases.append((('scripts/run desktop', [os.path.join(SOURCE, 'scripts', 'run'), 'desktop']),
                  ('help', 0, 'stdout', 'usage: scripts/run')))
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        for case, failed in zip(cases, pool.map(asked, cases)):
            check(not failed, '; '.join(failed) or '%s %s' % (case[0][0], case[1][0]))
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
