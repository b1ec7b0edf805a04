#!/usr/bin/env python3
"""The login lock-out of the running zuzo15 against a flood of made-up names.

A browser logs in as the administrator "sue" (and so holds her device token). A client without
it guesses sue's password four times; six processes then send 70,000 failed logins under made-up
names over kept-alive connections (the login forms and posts pipelined in batches); the client's
fifth guess locks the name: sue's right password is refused from then on, while the browser
holding the token gets in. Before, between and after, a guess at sue and one under a fresh
made-up name are answered byte for byte alike (less the per-request parts: the Date field and
the challenge, which stands in the form twice and in the pre-login cookie). Prints the flood's
time and rate.

With --memory: the server's resident memory through a flood of 400,000 failed logins instead
(with --checked-allocator too, in a build whose allocator is the address checker's, which keeps
freed memory in quarantine and gives none back: the figures are printed, not bounded).

usage: lockout_check.py <zuzo15> <web root> [--memory [--checked-allocator]]
"""
import hashlib
import multiprocessing
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from pipe_lines import check, read_line, verdict

ZUZO, WEB_ROOT = sys.argv[1], sys.argv[2]
FLOOD, WORKERS, BATCH = int(os.environ.get('LOCKOUT_FLOOD', 70000)), 6, 50


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class Connection:
    """One kept-alive connection: requests sent in batches, answers read by their length."""

    def __init__(self, port):
        self.port = port
        self.sock = socket.create_connection(('127.0.0.1', port), timeout=60)
        self.buffer = b''

    def send(self, requests):
        self.sock.sendall(b''.join(requests))

    def read(self):
        while b'\r\n\r\n' not in self.buffer:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError('connection closed')
            self.buffer += chunk
        head, _, rest = self.buffer.partition(b'\r\n\r\n')
        length = re.search(rb'(?im)^content-length: *(\d+)', head)
        length = int(length.group(1)) if length else 0
        while len(rest) < length:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError('connection closed')
            rest += chunk
        self.buffer = rest[length:]
        return head.decode('latin-1'), rest[:length]

    def form(self):
        return ('GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n' % self.port).encode()

    def post(self, user, login, challenge, cookies=''):
        body = 'user=%s&challenge=%s&login=%s' % (user, challenge, login)
        return ('POST /summary.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%sContent-Type: application/x-www-form-urlencoded'
                '\r\nContent-Length: %d\r\n\r\n%s' % (self.port, 'Cookie: %s\r\n' % cookies if cookies else '',
                                                      len(body), body)).encode()

    def log_in(self, user, password, cookies=''):
        """A login as the form makes it: its whole answer (head, body)."""
        self.send([self.form()])
        _, page = self.read()
        challenge = re.search(rb"NAME='challenge' VALUE='([0-9a-f]{32})'", page).group(1).decode()
        self.send([self.post(user, md5(challenge + md5(password)), challenge, cookies)])
        return self.read()


def masked(answer):
    """An answer less what differs from request to request anyway: the Date field and the
    challenge (every run of 32 hexadecimal digits)."""
    head, body = answer
    head = re.sub(r'(?im)^date: .*$', 'Date: #', head)
    return re.sub(rb'(?<![0-9a-f])[0-9a-f]{32}(?![0-9a-f])', b'#', head.encode('latin-1') + b'\r\n\r\n' + body)


def flood_worker(port, first, count, out):
    """Failed logins under the made-up names first .. first+count-1: forms and posts pipelined."""
    conn = Connection(port)
    wrong = stale = 0
    for start in range(first, first + count, BATCH):
        names = range(start, min(start + BATCH, first + count))
        conn.send([conn.form() for _ in names])
        challenges = []
        for _ in names:
            _, page = conn.read()
            challenges.append(re.search(rb"NAME='challenge' VALUE='([0-9a-f]{32})'", page).group(1).decode())
        conn.send([conn.post('f%d' % n, '0' * 32, c) for n, c in zip(names, challenges)])
        for _ in names:
            head, page = conn.read()
            wrong += head.startswith('HTTP/1.1 200') and b'Falsche Anmeldedaten' in page
            # Two forms of one second may draw the same 32-bit random part (about once in
            # 100,000 forms at this rate): the later answer is a fresh form, no failed login.
            stale += head.startswith('HTTP/1.1 200') and b'Das Anmeldeformular ist abgelaufen' in page
    out.put((wrong, stale))


def flood(port, first, count):
    """Failed logins under the made-up names first .. first+count-1 from WORKERS processes: the
    answers taken as wrong and as expired forms, and the seconds it took."""
    queue = multiprocessing.Queue()
    share = count // WORKERS
    workers = [multiprocessing.Process(target=flood_worker,
                                       args=(port, first + w * share, share if w < WORKERS - 1 else count - w * share,
                                             queue))
               for w in range(WORKERS)]
    began = time.monotonic()
    for w in workers:
        w.start()
    counts = [queue.get(timeout=600) for _ in workers]
    seconds = time.monotonic() - began
    for w in workers:
        w.join()
    return sum(c[0] for c in counts), sum(c[1] for c in counts), seconds


def main():
    scratch = tempfile.mkdtemp(prefix='zuzo-lockout.')
    db = os.path.join(scratch, 'db')
    proc = None
    try:
        made = subprocess.run([ZUZO, '/dbpath:' + db, '/bootstrap:sue'], capture_output=True, timeout=120,
                              env=dict(os.environ, ZUZO_ADMIN_PASSWORD='sues-pw'))
        check(made.returncode == 0, 'the administrator sue is made')
        proc = subprocess.Popen([ZUZO, '/dbpath:' + db, '/port:0', '/webroot:' + WEB_ROOT],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        match = re.search(r'http://127\.0\.0\.1:(\d+)/', read_line(proc.stdout, 60))
        check(match is not None, 'the server listens')
        port = int(match.group(1))

        # The browser that logged in as sue before: its device token for the name.
        browser = Connection(port)
        head, _ = browser.log_in('sue', 'sues-pw')
        session = re.search(r'(?i)set-cookie: (zuzo_sid=[0-9a-f]+)', head)
        check(head.startswith('HTTP/1.1 302') and session is not None, 'a browser logs in as sue')
        browser.send([('GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nCookie: %s\r\n\r\n' % (port, session.group(1))).encode()])
        head, _ = browser.read()
        token = re.search(r'(?i)set-cookie: (zuzo_dev_[0-9a-f]+=[0-9a-f]{60})', head)
        check(token is not None, "the browser's first page hands it sue's device token")
        token = token.group(1)

        guesser = Connection(port)
        fresh = [0]

        def alike(what, password='guess'):
            """A guess at sue and one under a fresh made-up name: answered alike."""
            fresh[0] += 1
            real = guesser.log_in('sue', password)
            made_up = guesser.log_in('new%d' % fresh[0], password)
            check(masked(real) == masked(made_up), 'sue and a fresh made-up name are answered alike: ' + what)
            return real

        for i in range(4):
            answer = alike('guess %d' % (i + 1))
            check(answer[0].startswith('HTTP/1.1 200') and b'Falsche Anmeldedaten' in answer[1],
                  'guess %d is refused as wrong' % (i + 1))

        wrong, stale, seconds = flood(port, 0, FLOOD)
        check(wrong + stale == FLOOD and stale <= 5 and wrong > 65536,
              '%d failed logins under made-up names, more than their table holds, each answered as wrong '
              '(%d; %d forms taken as expired)' % (FLOOD, wrong, stale))
        print('flood: %d failed logins in %.2f s, %.0f a second, from %d processes' % (FLOOD, seconds, FLOOD / seconds,
                                                                                   WORKERS), flush=True)

        # The guesser comes back on a new connection: its old one has idled through the flood,
        # which may last past the inactivity time-out (a minute) in the checking builds.
        guesser.sock.close()
        guesser = Connection(port)
        alike('the fifth guess, after the flood')
        locked = alike('the right password, locked', 'sues-pw')
        check(locked[0].startswith('HTTP/1.1 200') and b'Falsche Anmeldedaten' in locked[1],
              "the fifth counted guess locked sue: her right password without the token is refused")
        check(b'Sekunden' not in locked[1], 'the lock is not told to a client without the token')
        alike('a further guess while locked')
        head, _ = Connection(port).log_in('sue', 'sues-pw', token)
        check(head.startswith('HTTP/1.1 302'), 'the browser holding the token gets in while the name is locked')
        check(proc.poll() is None, 'the server still runs')
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict()


def resident_mb(pid):
    with open('/proc/%d/status' % pid) as f:
        return int(re.search(r'VmRSS:\s+(\d+) kB', f.read()).group(1)) / 1024


def memory_main():
    """The server's resident memory through floods of failed logins: a first one of 100,000 fills
    the made-up names' table (its bound) and the threads' heaps; a flood of 400,000 after it adds
    no more than what its answered challenges hold for their two minutes (a few bytes each)."""
    scratch = tempfile.mkdtemp(prefix='zuzo-flood-memory.')
    db = os.path.join(scratch, 'db')
    proc = None
    try:
        made = subprocess.run([ZUZO, '/dbpath:' + db, '/bootstrap:sue'], capture_output=True, timeout=120,
                              env=dict(os.environ, ZUZO_ADMIN_PASSWORD='sues-pw'))
        check(made.returncode == 0, 'the administrator sue is made')
        proc = subprocess.Popen([ZUZO, '/dbpath:' + db, '/port:0', '/webroot:' + WEB_ROOT],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        match = re.search(r'http://127\.0\.0\.1:(\d+)/', read_line(proc.stdout, 60))
        check(match is not None, 'the server listens')
        port = int(match.group(1))
        started = resident_mb(proc.pid)
        first = 0
        sizes = []
        for count in (100000, 400000):
            wrong, stale, seconds = flood(port, first, count)
            first += count
            sizes.append(resident_mb(proc.pid))
            check(wrong + stale == count and stale <= 5, '%d failed logins answered as wrong (%d; %d forms taken as '
                  'expired) in %.1f s: %.1f MB' % (count, wrong, stale, seconds, sizes[-1]))
        print('resident: %.1f MB at the start, %.1f MB after 100,000, %.1f MB after 400,000 more' % (
            started, sizes[0], sizes[1]), flush=True)
        if '--checked-allocator' in sys.argv[3:]:
            print('the growth is the address checker\'s allocator\'s, not bounded here', flush=True)
        else:
            check(sizes[1] - sizes[0] <= 10, 'the flood of 400,000 adds at most 10 MB (%.1f MB)' % (sizes[1] - sizes[0]))
        check(proc.poll() is None, 'the server still runs')
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict()


if __name__ == '__main__':
    sys.exit(memory_main() if '--memory' in sys.argv[3:] else main())
