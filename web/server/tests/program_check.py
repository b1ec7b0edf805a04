#!/usr/bin/env python3
"""zuzo15 from outside: command line, ports, loopback binding, static folders, Host and method
checks, the inactivity time-out, the database between requests, upload refusal and stopping.

usage: program_check.py <zuzo15> <offline-db>
"""
import hashlib
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import pipe_lines
from pipe_lines import check, failures, read_line

ZUZO, OFFLINE_DB = sys.argv[1], sys.argv[2]


class Server:
    def __init__(self, scratch, port=0, env=None):
        self.fifo = os.path.join(scratch, 'stop')
        if not os.path.exists(self.fifo):
            os.mkfifo(self.fifo)
        self.db = os.path.join(scratch, 'db')
        self.web = os.path.join(scratch, 'web')
        self.proc = subprocess.Popen(
            [ZUZO, '/dbpath:' + self.db, '/port:%d' % port, '/webroot:' + self.web, '/closeevent:' + self.fifo],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(os.environ, **(env or {})))

    def url(self):
        """The URL of the line 'web configurator: <url>  (database <folder>)'."""
        line = read_line(self.proc.stdout, 60)
        match = re.search(r'http://[^ ]*', line)
        return match.group(0) if match else line

    def stop_by_fifo(self):
        with open(self.fifo, 'w') as f:
            f.write('x')
        return self.wait()

    def wait(self):
        try:
            return self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return None


def raw(port, data, timeout=10):
    """Sends raw bytes; returns (status, head, body) of the answer, status 0 for none."""
    head, body = pipe_lines.raw(port, data, timeout)
    if not head.startswith('HTTP/'):
        return 0, '', b''
    return int(head.split()[1]), head, body


def get(port, path, host=None, method='GET'):
    host = host or '127.0.0.1:%d' % port
    return raw(port, ('%s %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' % (method, path, host)).encode())


def summary_after_login(port, user, password):
    """Logs in through the login form as a browser does; the summary page's body, or b''."""
    status, head, body = get(port, '/login.html')
    challenge = re.search(rb"NAME='login' VALUE='([0-9a-f]+)'", body)
    pre = re.search(r'Set-Cookie: (zuzo_pre=[0-9a-f]+)', head)
    if status != 200 or not challenge or not pre:
        return b''
    md5 = lambda text: hashlib.md5(text.encode()).hexdigest()
    form = 'user=%s&login=%s' % (user, md5(challenge.group(1).decode() + md5(password)))
    status, head, _ = raw(port, ('POST /summary.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n'
                                 'Cookie: %s\r\nContent-Type: application/x-www-form-urlencoded\r\n'
                                 'Content-Length: %d\r\n\r\n%s' % (port, pre.group(1), len(form), form)).encode())
    session = re.search(r'Set-Cookie: (zuzo_sid=[0-9a-f]+)', head)
    if status != 302 or not session:
        return b''
    return raw(port, ('GET /summary.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\nCookie: %s\r\n\r\n'
                      % (port, session.group(1))).encode())[2]


def hold(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('127.0.0.1', port))
    s.listen(1)
    return s


def ephemeral_range():
    """The ports the system hands out to connections (and to listeners on port 0)."""
    try:
        with open('/proc/sys/net/ipv4/ip_local_port_range') as f:
            low, high = (int(v) for v in f.read().split())
        return low, high
    except (OSError, ValueError):
        return 32768, 60999


def six_held_ports():
    # Outside the range the system hands out to connections, which the programs running beside
    # this one may fill, from a start that differs from run to run.
    low, high = ephemeral_range()
    spans = [(s, e) for s, e in ((1024, low - 6), (high + 1, 65535 - 5)) if e > s]
    for _ in range(200):
        start, end = random.choice(spans)
        base = random.randrange(start, end)
        held = []
        try:
            for p in range(base, base + 6):
                held.append(hold(p))
            return base, held
        except OSError:
            for s in held:
                s.close()
    raise RuntimeError('no six free ports in a row outside %d-%d' % (low, high))


def listening_addresses(port):
    found = []
    for name in ('/proc/net/tcp', '/proc/net/tcp6'):
        with open(name) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                address, state = fields[1], fields[3]
                if state == '0A' and int(address.split(':')[1], 16) == port:
                    found.append(address.split(':')[0])
    return found


def main():
    scratch = tempfile.mkdtemp(prefix='zuzo-check.')
    try:
        web = os.path.join(scratch, 'web')
        os.makedirs(os.path.join(web, 'css'))
        os.makedirs(os.path.join(web, 'images'))
        with open(os.path.join(web, 'css', 'halbrick.css'), 'w') as f:
            f.write('body{}')
        os.symlink('/etc/passwd', os.path.join(web, 'images', 'x'))

        # Command line.
        r = subprocess.run([ZUZO, '/dbpath:' + scratch, '/Port:8000'], capture_output=True, text=True, timeout=30)
        check(r.returncode == 2 and r.stderr.splitlines()[0] == 'bad command line: unknown option' and
              'usage: zuzo15 /dbpath:<folder>' in r.stderr, 'capital option name refused with the usage, status 2')
        r = subprocess.run([ZUZO, '/port:8000'], capture_output=True, text=True, timeout=30)
        check(r.returncode == 2 and 'dbpath' in r.stderr, 'missing /dbpath: refused, status 2')

        # Port fallback: the first port held by another listener. The five after it were free a
        # moment ago and lie outside the range connections draw from.
        held_port, held = six_held_ports()
        holder = held.pop(0)
        for s in held:
            s.close()
        server = Server(scratch, held_port)
        url = server.url()
        port = int(url.rsplit(':', 1)[1].strip('/')) if url.startswith('http://127.0.0.1:') else 0
        check(held_port < port <= held_port + 5, 'port fallback: %s after %d held' % (url, held_port))
        holder.close()
        check(port > 0 and listening_addresses(port) == ['0100007F'], 'listens on 127.0.0.1 only')

        status, head, _ = get(port, '/css/halbrick.css')
        check(status == 200 and 'Content-Type: text/css' in head, 'static file 200 text/css')
        for path in ('/css/../../../../etc/passwd', '/css/%2e%2e/%2e%2e/%2e%2e/etc/passwd', '/images/x'):
            check(get(port, path)[0] == 404, 'refused path %s answers 404' % path)
        check(get(port, '/css/halbrick.css%00.txt')[0] == 400, 'NUL in the path answers 400')
        check(get(port, '/', host='evil.example')[0] == 400, 'foreign Host answers 400')
        check(get(port, '/', method='BREW')[0] == 400, 'method BREW answers 400')
        status, head, body = get(port, '/')
        location = [l for l in head.split('\r\n') if l.lower().startswith('location:')]
        check(status == 200 and not location and b'FrameBase' in body, 'root without a session: the start frameset')

        # The database is free while the server is idle.
        r = subprocess.run([OFFLINE_DB, os.path.join(scratch, 'db')], capture_output=True, timeout=60)
        check(r.returncode == 0, 'another program opens the database while the server is idle')

        # An upload without a session is refused before its body.
        begin = time.monotonic()
        status, _, _ = raw(port, ('POST /ivm/properties/view.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n'
                                  'Content-Type: multipart/form-data; boundary=XXXX\r\nExpect: 100-continue\r\n'
                                  'Content-Length: 50000000\r\n\r\n' % port).encode())
        check(status == 403 and time.monotonic() - begin < 1, 'upload without a session: 403 before the body')
        spool = os.path.join(scratch, 'db', 'transfer', 'upload')
        check(os.path.isdir(spool) and os.listdir(spool) == [], 'the upload spool is empty')

        code = server.stop_by_fifo()
        check(code == 0, 'stops on the close event with status 0 (%s)' % code)

        # A stalled client is dropped at the time-out while another is served at once.
        server = Server(scratch, 0, {'ZUZO_REQUEST_TIMEOUT': '1'})
        port = int(server.url().rsplit(':', 1)[1].strip('/'))
        stalled = socket.create_connection(('127.0.0.1', port), timeout=10)
        stalled.sendall(b'GET / HTTP/1.1\r\nHo')
        begin = time.monotonic()
        check(get(port, '/css/halbrick.css')[0] == 200 and time.monotonic() - begin < 0.5, 'served beside a stalled client')
        got = stalled.recv(100)
        waited = time.monotonic() - begin
        stalled.close()
        check(got == b'' and 0.8 < waited < 5, 'stalled client closed after %.1f s without an answer' % waited)
        server.proc.send_signal(signal.SIGTERM)
        check(server.wait() == 0, 'stops on SIGTERM with status 0')

        # The first administrator speaks the language of the locale the configurator is started in.
        for locale, welcome in (({'LANG': 'de_DE.UTF-8'}, b'Willkommen bei Ihrem Kommunikationssystem'),
                                ({'LC_ALL': 'fr'}, b'Bienvenue sur votre syst'),
                                ({'LANG': 'C'}, b'Welcome to your communication system')):
            folder = tempfile.mkdtemp(prefix='lang.', dir=scratch)
            env = {k: v for k, v in os.environ.items() if k not in ('LANG', 'LC_ALL', 'LC_MESSAGES')}
            env.update(locale, ZUZO_ADMIN_PASSWORD='S3cret-pw')
            r = subprocess.run([ZUZO, '/dbpath:' + os.path.join(folder, 'db'), '/bootstrap:admin'], capture_output=True,
                               timeout=60, env=env)
            os.makedirs(os.path.join(folder, 'web'))
            server = Server(folder, 0, env)
            port = int(server.url().rsplit(':', 1)[1].strip('/'))
            page = summary_after_login(port, 'admin', 'S3cret-pw')
            check(r.returncode == 0 and welcome in page, 'first administrator made under %s: %s' % (locale, welcome.decode()))
            check(server.stop_by_fifo() == 0, 'stops after the language check')

        # No free port: the message names the ports and how to pick others, and the program ends
        # with a failure at once (it is not left running without a socket).
        base, held = six_held_ports()
        server = Server(scratch, base)
        message = read_line(server.proc.stderr, 60)
        check(message.startswith("Couldn't open a socket on ports %d - %d; " % (base, base + 5)) and 'ZUZO_PORT' in message,
              'no free port: ' + message)
        check(server.wait() == 2, 'ends with status 2 without a listener')
        for s in held:
            s.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
