#!/usr/bin/env python3
"""The test kit's X servers (under_xvfb.sh): two tests started at the same instant, 50 times, get
two displays, each server serving its test's clients; a test whose X server stops (SIGSTOP) or
ends under it is ended within 30 s with words that say what was waited for. Skipped (77)
without Xvfb.

usage: under_xvfb_test.py
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests'))
from script_checks import check, finish  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
KIT = os.path.join(HERE, 'under_xvfb.sh')
ANSWERS = os.path.join(HERE, 'x_answers.py')

if len(sys.argv) > 1:
    print(__doc__.strip().splitlines()[-1] if sys.argv[1] in ('--help', '-h') else 'unknown option ' + sys.argv[1])
    sys.exit(0 if sys.argv[1] in ('--help', '-h') else 2)
if not shutil.which('Xvfb'):
    print('skipped: Xvfb is not installed')
    sys.exit(77)

# The test's client: says its display, then asks the server for its set-up twice (two clients).
CLIENT = 'echo "display $DISPLAY"; python3 "%s" "$DISPLAY" 10 && python3 "%s" "$DISPLAY" 10' % (ANSWERS, ANSWERS)

for round_ in range(50):
    pair = [subprocess.Popen(['sh', KIT, 'sh', '-c', CLIENT], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True) for _ in range(2)]
    said = []
    for p in pair:
        try:
            out, _ = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
            out += '\n(not ended within 60 s)'
        said.append((p.returncode, out))
    displays = [next((line.split()[1] for line in out.splitlines() if line.startswith('display ')), None)
                for _, out in said]
    served = all(status == 0 for status, _ in said)
    if not served or None in displays or displays[0] == displays[1]:
        check(False, 'round %d: two displays, each served (%r)' % (round_ + 1, said))
        break
else:
    check(True, '50 pairs started at once: two displays each time, each server served its clients')

# A server that stops answering, or ends, under a client waiting on it: the kit ends the test.
WAITER = ('python3 -c "import socket, os; s = socket.socket(socket.AF_UNIX); '
          's.connect(chr(0) + \'/tmp/.X11-unix/X\' + os.environ[\'DISPLAY\'][1:]); '
          's.sendall(b\'l\\0\\x0b\\0\\0\\0\\0\\0\\0\\0\\0\\0\'); s.recv(8); s.recv(1 << 20)"')
for what, signal, words in [('stopped', 'STOP', 'gave no set-up answer within 20 s'),
                            ('ended', 'KILL', 'has ended')]:
    script = 'kill -%s "$UNDER_XVFB_SERVER_PID"; %s; exec tail -f /dev/null' % (signal, WAITER)
    start = time.monotonic()
    p = subprocess.Popen(['sh', KIT, 'sh', '-c', script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        out, _ = p.communicate(timeout=45)
    except subprocess.TimeoutExpired:
        p.kill()
        out, _ = p.communicate()
    took = time.monotonic() - start
    check(p.returncode not in (0, None) and took < 30 and words in out,
          'a client of a %s X server: the test ended within 30 s (%.1f s, status %s) saying %r (%r)'
          % (what, took, p.returncode, words, out[-400:]))

finish('the test kit\'s X servers: all cases passed')
