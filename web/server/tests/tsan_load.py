#!/usr/bin/env python3
"""zuzo15 under heavy load from 127.0.0.1, for the thread-checking build: logged-in browsers on
pages that take the page lock (pages, form posts, phone-book imports and voice files of some MiB),
hostile requests (malformed and huge heads, resets in mid-send, pipelines) and stuck connections
(a head sent byte by byte, answers never read), all at once for a given time. Starts the server on
a new database in a scratch folder with the tool's log there, stops it through its close event
(after the load, or with --stop-under-load while the clients are still at it) and prints the
counts per kind of request and status and the tool's reports.

usage: tsan_load.py <zuzo15> [--seconds N] [--clients N] [--stop-under-load] [--keep]
Exit status 1 when the tool reported anything or the server stopped answering.
"""
import argparse
import collections
import glob
import hashlib
import os
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from pipe_lines import read_line

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PASSWORD = 'Load-Pw-1'
PORT, HOST, END = 0, '', 0.0
counts = collections.Counter()
counts_lock = threading.Lock()


def count(kind, status):
    with counts_lock:
        counts['%s %s' % (kind, status)] += 1


def connect(timeout=30):
    return socket.create_connection(('127.0.0.1', PORT), timeout=timeout)


def read_answer(s):
    """Reads one whole answer (Content-Length or to the close); (status, head, body)."""
    data = b''
    while b'\r\n\r\n' not in data:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    head, _, body = data.partition(b'\r\n\r\n')
    if not head.startswith(b'HTTP/'):
        return 0, '', b''
    text = head.decode(errors='replace')
    length = re.search(r'(?i)\r\ncontent-length: *(\d+)', text)
    if length:
        want = int(length.group(1))
        while len(body) < want:
            chunk = s.recv(65536)
            if not chunk:
                break
            body += chunk
    elif 'chunked' in text.lower():
        while not body.endswith(b'0\r\n\r\n'):
            chunk = s.recv(65536)
            if not chunk:
                break
            body += chunk
    else:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            body += chunk
    return int(text.split()[1]), text, body


def request(method, path, cookie='', extra='', body=b'', keep=None):
    head = '%s %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n%s%s' % (method, path, HOST, cookie, extra)
    if body or method == 'POST':
        head += 'Content-Length: %d\r\n' % len(body)
    s = keep or connect()
    try:
        s.sendall(head.encode() + b'\r\n' + body)
        return read_answer(s)
    finally:
        s.close()


md5 = lambda text: hashlib.md5(text.encode()).hexdigest()


def login(user, password):
    """The login form as a browser sends it; the session's cookie header or ''."""
    status, head, body = request('GET', '/login.html')
    challenge = re.search(rb"NAME='login' VALUE='([0-9a-f]+)'", body)
    pre = re.search(r'Set-Cookie: (zuzo_pre=[0-9a-f]+)', head)
    if status != 200 or not challenge or not pre:
        count('login-form', status)
        return ''
    form = ('user=%s&login=%s' % (user, md5(challenge.group(1).decode() + md5(password)))).encode()
    status, head, _ = request('POST', '/summary.html', 'Cookie: %s\r\n' % pre.group(1),
                              'Content-Type: application/x-www-form-urlencoded\r\n', form)
    count('login', status)
    session = re.search(r'Set-Cookie: (zuzo_sid=[0-9a-f]+)', head)
    return 'Cookie: %s\r\n' % session.group(1) if status == 302 and session else ''


def multipart(csrf, field, filename, content, kind):
    boundary = '----zuzoload%08x' % random.getrandbits(32)
    body = ('--%s\r\nContent-Disposition: form-data; name="csrf"\r\n\r\n%s\r\n--%s\r\n'
            'Content-Disposition: form-data; name="%s"; filename="%s"\r\nContent-Type: %s\r\n\r\n'
            % (boundary, csrf, boundary, field, filename, kind)).encode() + content + ('\r\n--%s--\r\n' % boundary).encode()
    return 'Content-Type: multipart/form-data; boundary=%s\r\n' % boundary, body


PAGES = ['/summary.html', '/um/users/view.html', '/um/groups/view.html', '/acd/groups/view.html', '/acd/agents/view.html',
         '/ivm/boxes/view.html', '/ivm/properties/view.html', '/rsa/ipaddr/view.html', '/um/users/mydata.html',
         '/um/users/portaltelbook.html', '/css/none.css', '/', '/nothing/here.html']


def browser(n):
    """A logged-in user: pages (each under the page lock), form posts, now and then an upload."""
    rng = random.Random(n)
    while time.monotonic() < END:
        try:
            cookie = login('admin', PASSWORD)
            if not cookie:
                continue
            # The user's number from the user list, the form token from a form page.
            uid = re.search(rb'userid=(\d+)', request('GET', '/um/users/view.html', cookie)[2])
            uid = uid.group(1).decode() if uid else '1'
            csrf = re.search(rb"NAME='csrf' VALUE='([0-9a-f]+)'", request('GET', '/um/users/tbimport.html?userid=' + uid, cookie)[2])
            csrf = csrf.group(1).decode() if csrf else ''
            count('token', 'found' if csrf else 'missing')
            for _ in range(rng.randrange(5, 30)):
                if time.monotonic() >= END:
                    break
                pick = rng.random()
                if pick < 0.6:
                    page = rng.choice(PAGES)
                    count('page', request('GET', page, cookie)[0])
                elif pick < 0.75:
                    count('tbview', request('GET', '/um/users/tbview.html?userid=%s&searchstr=%s' % (uid, rng.choice('ABCM')), cookie)[0])
                elif pick < 0.85:
                    # A form post (not a login): under the page lock and in arrival order.
                    form = ('csrf=%s&searchstr=x' % csrf).encode()
                    count('post', request('POST', '/um/users/view.html', cookie,
                                          'Content-Type: application/x-www-form-urlencoded\r\n', form)[0])
                elif pick < 0.93:
                    size = rng.choice([1, 64, 1024, 3072]) * 1024
                    rows = b''.join(b'Name%d;First%d;%d\n' % (i, i, 1000 + i) for i in range(size // 20))
                    extra, body = multipart(csrf, '__file_upload_', 'book.csv', rows, 'text/csv')
                    count('import', request('POST', '/um/users/tbload.html?userid=%s&Action=Import' % uid, cookie, extra, body)[0])
                else:
                    size = rng.choice([16, 512, 2048, 4096]) * 1024
                    wav = b'RIFF' + struct.pack('<I', size - 8) + b'WAVE' + bytes(rng.getrandbits(8) for _ in range(64)) * (size // 64)
                    extra, body = multipart(csrf, '__file_upload_ide_music_', 'song%d.wav' % rng.randrange(4), wav, 'audio/wav')
                    count('voice', request('POST', '/ivm/properties/view.html', cookie, extra, body)[0])
            if rng.random() < 0.3:
                request('POST', '/', cookie, 'Content-Type: application/x-www-form-urlencoded\r\n', ('logout=1&csrf=%s' % csrf).encode())
        except (OSError, ValueError, IndexError) as e:
            count('browser-error', type(e).__name__)


def hostile_requests():
    return [
    b'GARBAGE\r\n\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nContent-Length: -5\r\n\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nContent-Length: 99999999999999999999\r\n\r\n',
    b'POST / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nTransfer-Encoding: chun\r\nTransfer-Encoding: ked\r\n\r\n',
    b'POST / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nTransfer-Encoding: chunked\r\n\r\nZZZ\r\n',
    b'POST /summary.html HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nuser=\r\n0\r\n\r\n',
    b'GET /\x00\x01\xff HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\n\r\n',
    b'GET / HTTP/9.9\r\nHost: ' + HOST.encode() + b'\r\n\r\n',
    b'GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n',
    b'GET / HTTP/1.1\r\n: novalue\r\nHost: ' + HOST.encode() + b'\r\n\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\n folded: line\r\n\r\n',
    b'GET /' + b'a' * 70000 + b' HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\n\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nX-Big: ' + b'b' * (1 << 20) + b'\r\n\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\n' + b'X-Many: 1\r\n' * 20000 + b'\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nCookie: zuzo_sid=' + b'f' * 5000 + b'\r\n\r\n',
    b'POST /summary.html HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nContent-Type: application/x-www-form-urlencoded\r\n'
    b'Content-Length: 40\r\n\r\nuser=mallory&login=00000000000000000000',
    b'POST /um/users/tbload.html?userid=1&Action=Import HTTP/1.1\r\nHost: ' + HOST.encode() +
    b'\r\nContent-Type: multipart/form-data; boundary=XX\r\nContent-Length: 50000000\r\n\r\n--XX\r\n',
    b'GET / HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\n\r\n' * 50,  # pipelined
    ]


def hostile(n):
    rng = random.Random(1000 + n)
    requests = hostile_requests()
    while time.monotonic() < END:
        data = rng.choice(requests)
        try:
            s = connect(20)
            mode = rng.random()
            try:
                if mode < 0.15:
                    # Reset in the middle of sending.
                    s.sendall(data[:max(1, len(data) // 2)])
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                    count('hostile-reset', 0)
                else:
                    s.sendall(data)
                    if mode < 0.3:
                        s.shutdown(socket.SHUT_WR)
                    got = b''
                    while True:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        got += chunk
                    count('hostile', got[9:12].decode(errors='replace') or 'closed')
            finally:
                s.close()
        except OSError as e:
            count('hostile-error', type(e).__name__)


def slow(n):
    """Stuck connections: a head byte by byte, or a request whose answer is never read."""
    rng = random.Random(2000 + n)
    while time.monotonic() < END:
        try:
            s = connect(60)
            try:
                if rng.random() < 0.5:
                    head = b'GET /summary.html HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\nX-Pad: ' + b'p' * 40 + b'\r\n\r\n'
                    for byte in head:
                        if time.monotonic() >= END:
                            break
                        s.send(bytes([byte]))
                        time.sleep(rng.choice([0.05, 0.2, 0.5]))
                    count('slowloris', 'sent')
                else:
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    s.sendall((b'GET /um/users/view.html HTTP/1.1\r\nHost: ' + HOST.encode() + b'\r\n\r\n') * 200)
                    time.sleep(rng.uniform(1, 8))
                    count('unread', 'held')
            finally:
                s.close()
        except OSError as e:
            count('slow-error', type(e).__name__)


def main():
    global PORT, HOST, END
    parser = argparse.ArgumentParser()
    parser.add_argument('zuzo15')
    parser.add_argument('--seconds', type=float, default=300)
    parser.add_argument('--clients', type=int, default=64)
    parser.add_argument('--stop-under-load', action='store_true')
    parser.add_argument('--keep', action='store_true', help='keep the scratch folder')
    parser.add_argument('--suppressions', default=os.path.join(ROOT, 'scripts', 'tsan.supp'))
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix='zuzo-load.')
    web = os.path.join(scratch, 'web')
    os.makedirs(os.path.join(web, 'css'))
    with open(os.path.join(web, 'css', 'halbrick.css'), 'w') as f:
        f.write('body{}')
    fifo = os.path.join(scratch, 'stop')
    os.mkfifo(fifo)
    db = os.path.join(scratch, 'db')
    env = dict(os.environ, ZUZO_ADMIN_PASSWORD=PASSWORD, ZUZO_REQUEST_TIMEOUT=os.environ.get('ZUZO_REQUEST_TIMEOUT', '5'),
               TSAN_OPTIONS='halt_on_error=0 second_deadlock_stack=1 print_suppressions=1 suppressions=%s log_path=%s'
               % (args.suppressions, os.path.join(scratch, 'tsan')))
    subprocess.run([args.zuzo15, '/dbpath:' + db, '/bootstrap:admin'], env=env, capture_output=True, timeout=300, check=True)
    server = subprocess.Popen([args.zuzo15, '/dbpath:' + db, '/port:0', '/webroot:' + web, '/closeevent:' + fifo],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = read_line(server.stdout, 120)
    match = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
    if not match:
        print('the server did not start: %r' % line)
        server.kill()
        return 1
    PORT = int(match.group(1))
    HOST = '127.0.0.1:%d' % PORT
    END = time.monotonic() + args.seconds
    print('zuzo15 on port %d, %d browsers, 8 hostile and 24 stuck clients for %g s; scratch %s'
          % (PORT, args.clients, args.seconds, scratch), flush=True)

    def stop():
        with open(fifo, 'w') as f:
            f.write('x')
    stopper = threading.Timer(max(args.seconds - 15, 1), stop) if args.stop_under_load else None
    if stopper:
        stopper.start()
    threads = [threading.Thread(target=browser, args=(i,)) for i in range(args.clients)]
    threads += [threading.Thread(target=hostile, args=(i,)) for i in range(8)]
    threads += [threading.Thread(target=slow, args=(i,)) for i in range(24)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for key, value in sorted(counts.items()):
        print('%8d  %s' % (value, key))
    answering = True
    if stopper:
        stopper.join()
    else:
        # The server still answers at once after the storm.
        status = request('GET', '/login.html')[0]
        print('after the load: /login.html answers %d' % status)
        answering = status == 200
        stop()
    try:
        code = server.wait(timeout=120)
    except subprocess.TimeoutExpired:
        server.kill()
        code = 'killed: no stop within 120 s'
    print('server status %s' % code)
    reports = 0
    for name in glob.glob(os.path.join(scratch, 'tsan.*')):
        with open(name, errors='replace') as f:
            text = f.read()
        reports += text.count('WARNING: ThreadSanitizer')
        print(text if 'WARNING' in text else text.strip())
    print('%d reports of the tool' % reports)
    if not args.keep:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if reports == 0 and answering and code == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
