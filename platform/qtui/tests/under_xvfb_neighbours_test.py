#!/usr/bin/env python3
"""The test kit's X servers beside neighbours of other network namespaces: 20 tests started at the
same instant, each in a network namespace of its own (so that each server takes the same display
number, their abstract sockets being apart), five rounds; every server must serve its test's
clients. Each writes its keymap and its socket file in folders of its own test. Needs root for the
namespaces; skipped (77) without them or without Xvfb.

usage: under_xvfb_neighbours_test.py
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests'))
from script_checks import check, finish  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
KIT = os.path.join(HERE, 'under_xvfb.sh')
ANSWERS = os.path.join(HERE, 'x_answers.py')
AT_ONCE, ROUNDS = 20, 5

if len(sys.argv) > 1:
    print(__doc__.strip().splitlines()[-1] if sys.argv[1] in ('--help', '-h') else 'unknown option ' + sys.argv[1])
    sys.exit(0 if sys.argv[1] in ('--help', '-h') else 2)
if not shutil.which('Xvfb'):
    print('skipped: Xvfb is not installed')
    sys.exit(77)
if os.geteuid() != 0 or subprocess.run(['unshare', '-n', '-m', 'true']).returncode != 0:
    print('skipped: needs root for network namespaces')
    sys.exit(77)

CLIENT = 'echo "display $DISPLAY"; python3 "%s" "$DISPLAY" 20 && python3 "%s" "$DISPLAY" 20' % (ANSWERS, ANSWERS)
served = 0
failed = []
for round_ in range(ROUNDS):
    tests = [subprocess.Popen(['unshare', '-n', 'sh', KIT, 'sh', '-c', CLIENT], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True) for _ in range(AT_ONCE)]
    for p in tests:
        try:
            out, _ = p.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
            out += '\n(not ended within 120 s)'
        if p.returncode == 0 and 'display :' in out:
            served += 1
        else:
            failed.append('round %d, status %s: %s' % (round_ + 1, p.returncode, out[-300:]))
check(served == AT_ONCE * ROUNDS, '%d of %d X servers started %d at once in network namespaces of their own served'
      ' (%s)' % (served, AT_ONCE * ROUNDS, AT_ONCE, failed[:3]))
finish('the test kit\'s X servers beside other network namespaces: all served')
