#!/usr/bin/env python3
"""The test kit's X servers (under_xvfb.sh): two tests started at the same instant, 50 times, get
two displays, each server serving its test's clients; a test whose X server stops (SIGSTOP) or
ends under it is ended within 30 s with words that say what was waited for; a test program of
the drawing host whose server ends under it ends with Qt's words and its own, status 1, no abort;
the number of a
server that ended and was collected, taken by another program meanwhile, gets no signal of the
kit's (as root, in a process namespace of its own, where the next number can be chosen). Skipped
(77) without Xvfb.

usage: under_xvfb_test.py [<test program of the drawing host>]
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

PROGRAM = sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith('-') else None
if len(sys.argv) > 1 and not PROGRAM:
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

# A test program of the drawing host in X windows loses its server while a case runs: it ends at
# once with words and status 1 (Qt's own end there calls exit() on its reading thread, which
# destroyed the program's statics under its running main thread: "free(): invalid pointer", 134).
# The program has a session of its own, so that only the loss of its server ends it.
LOSES = r"""
trap '' TERM
setsid "$PROGRAM" >"$WORK/out" 2>&1 &
program=$!
timeout 60 sh -c 'until grep -q "^\[ RUN" "$0" 2>/dev/null; do :; done' "$WORK/out"
kill -KILL "$UNDER_XVFB_SERVER_PID"
wait "$program"
echo "status $?" >>"$WORK/out"
"""
if PROGRAM:
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(['sh', KIT, 'sh', '-c', LOSES], env=dict(os.environ, PROGRAM=PROGRAM, WORK=work), timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out = open(os.path.join(work, 'out')).read()
    check(out.rstrip().endswith('status 1') and 'the X server has gone: the program ends' in out,
          'a test program whose X server ends under it: status 1 with words, no abort (%r)' % out[-400:])

# The server ends and the kit collects it; a program outside the test's process group then takes
# its number (the test holds out the kit's SIGTERM meanwhile). The kit's end must leave that program alone: it would end it (SIGTERM) otherwise.
# The program blocks the signals and says the first that comes; SIGWINCH, sent after the kit has
# ended, comes after a SIGTERM already pending. It is forked right after the namespace's last pid
# is set, so that no other fork of the namespace (the kit's own, on a loaded machine) takes the
# number in between; a try that got another number ends and the next one tries again.
TAKER = r"""
import os, signal, sys
server, said = int(sys.argv[1]), sys.argv[2]
for attempt in range(200):
    r, w = os.pipe()
    with open('/proc/sys/kernel/ns_last_pid', 'w') as f:
        f.write(str(server - 1))
    pid = os.fork()
    if pid == 0:
        os.close(r)
        if os.getpid() != server:
            os._exit(0)
        os.setsid()
        wanted = {signal.SIGTERM, signal.SIGWINCH}
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_BLOCK, wanted)
        os.write(w, b'1')
        os.close(w)
        got = signal.sigwait(wanted)
        with open(said, 'w') as f:
            f.write(signal.Signals(got).name + '\n')
        os._exit(0)
    os.close(w)
    taken = os.read(r, 1)
    os.close(r)
    if taken:
        print('taken %d' % pid, flush=True)
        sys.exit(0)
    os.waitpid(pid, 0)
print('the number was not taken', flush=True)
sys.exit(1)
"""
TAKEN = r"""
trap '' TERM  # the kit's end of the test comes while the number is taken; its SIGKILL follows
server=$UNDER_XVFB_SERVER_PID
kill -KILL "$server"
timeout 20 sh -c 'while [ -e /proc/$0 ]; do :; done' "$server" || { echo "the server was not collected"; exit 1; }
python3 -c "$TAKER" "$server" "$WORK/said" && exec tail -f /dev/null
"""
DRIVER = r"""
sh "$KIT" sh -c "$TAKEN" >"$WORK/kit.log" 2>&1
kill -WINCH "$(sed -n 's/^taken //p' "$WORK/kit.log")" 2>/dev/null
timeout 20 sh -c 'until [ -s "$0" ]; do :; done' "$WORK/said"
cat "$WORK/kit.log" "$WORK/said"
"""
if os.geteuid() == 0 and subprocess.run(['unshare', '-p', '-f', '--mount-proc', 'true']).returncode == 0:
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, KIT=KIT, TAKER=TAKER, TAKEN=TAKEN, WORK=work)
        try:
            out = subprocess.run(['unshare', '-p', '-f', '--mount-proc', 'sh', '-c', DRIVER], env=env, timeout=90,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
        except subprocess.TimeoutExpired as e:
            out = (e.stdout or b'').decode() + '\n(not ended within 90 s)'
    check('taken ' in out and out.rstrip().endswith('SIGWINCH'),
          'the number of a collected server, taken by another program, got no signal of the kit (%r)' % out[-600:])
else:
    print('skipped: a server\'s number taken after its end (needs root and a process namespace)')

finish('the test kit\'s X servers: all cases passed')
