#!/usr/bin/env python3
"""zuzo15 under bursts of connections, started with a small descriptor limit: a program opens
connections faster than the server makes room (one GET each, never read). After each burst a
newcomer gets the login page, the server holds as many descriptors as before plus a few once
the burst's clients have gone, and SIGTERM ends it within 5 s. Also: one descriptor per
connection with 100 idle ones, and 50 answers on one kept-alive connection, none 20 ms or more
(one held back by a loaded machine aside).

usage: burst_check.py <zuzo15>
"""
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from pipe_lines import read_line

ZUZO = sys.argv[1]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def descriptors(pid):
    return len(os.listdir('/proc/%d/fd' % pid))


def trace_file(scratch, limit):
    return os.path.join(scratch, 'trace%d.log' % limit)


def room_events(scratch, limit):
    """How often the server traced each kind of event so far, most frequent first."""
    counts = {}
    try:
        with open(trace_file(scratch, limit), errors='replace') as f:
            for line in f:
                what = line.split(' ', 2)[-1].strip()
                if what:
                    counts[what] = counts.get(what, 0) + 1
    except OSError:
        pass
    return sorted(counts.items(), key=lambda item: -item[1])


def start(scratch, limit):
    """zuzo15 with `limit` descriptors (soft and hard); returns the process and its port."""
    def limited():
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    web = os.path.join(scratch, 'web')
    os.makedirs(os.path.join(web, 'css'), exist_ok=True)
    with open(os.path.join(web, 'css', 'halbrick.css'), 'w') as f:
        f.write('body{color:black}\n' * 120)  # a style sheet of some 2 KiB
    db = os.path.join(scratch, 'db%d' % limit)
    # The server's connection-room events go to a trace file, shown when a check fails.
    env = dict(os.environ, FRV_TRACE='httpkit:2', FRV_TRACE_FILE=trace_file(scratch, limit))
    proc = subprocess.Popen([ZUZO, '/dbpath:' + db, '/port:0', '/webroot:' + web], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=limited, env=env)
    line = read_line(proc.stdout, 60)
    match = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
    if not match:
        proc.kill()
        raise RuntimeError('no start: ' + line + read_line(proc.stderr, 1))
    return proc, int(match.group(1))


def request(port, path, keep=None):
    """One GET on a fresh connection (or on `keep`); the status and the body, or 0 and why none came."""
    s = keep or socket.create_connection(('127.0.0.1', port), timeout=20)
    asked = time.monotonic()
    data = b''
    try:
        s.sendall(('GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n' %
                   (path, port, '' if keep else 'Connection: close\r\n')).encode())
        while b'\r\n\r\n' not in data:
            piece = s.recv(65536)
            if not piece:
                return 0, b'closed after %d bytes and %.2f s' % (len(data), time.monotonic() - asked)
            data += piece
        head, _, body = data.partition(b'\r\n\r\n')
        length = re.search(rb'(?i)\r\ncontent-length: *(\d+)', head)
        want = int(length.group(1)) if length else None
        while want is None or len(body) < want:
            piece = s.recv(65536)
            if not piece:
                break
            body += piece
        return int(head.split()[1]), body
    except OSError as error:
        return 0, ('%s after %d bytes and %.2f s' % (error, len(data), time.monotonic() - asked)).encode()
    finally:
        if not keep:
            s.close()


def burst(port, count):
    """`count` connections opened as fast as they are taken, each with one GET it never reads."""
    ask = ('GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n' % port).encode()
    opened = []
    for _ in range(count):
        s = socket.socket()
        s.settimeout(10)
        try:
            s.connect(('127.0.0.1', port))
            s.send(ask)
        except OSError:
            pass  # closed by the server for room, or refused by the kernel's backlog
        opened.append(s)
    return opened


def settled(proc, port, most):
    """Waits for the server's descriptors to fall to `most`, each look after one of its answers."""
    for _ in range(5000):
        if descriptors(proc.pid) <= most:
            return True
        request(port, '/css/halbrick.css')
    return descriptors(proc.pid) <= most


def stopped_in_time(proc):
    asked = time.monotonic()
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return False, time.monotonic() - asked
    return proc.returncode == 0, time.monotonic() - asked


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < 9000:
        print('skipped: the descriptor limit (%d) is too low for the bursts' % hard)
        return 77
    scratch = tempfile.mkdtemp(prefix='zuzo-burst.')
    try:
        for limit, bursts in ((1024, (1000, 3000)), (4096, (8000,))):
            proc, port = start(scratch, limit)
            before = descriptors(proc.pid)
            status, body = request(port, '/login.html')
            check(status == 200, 'limit %d: the login page before the bursts' % limit)
            for count in bursts:
                opened = burst(port, count)
                status, body = request(port, '/login.html')
                check(status == 200 and b"NAME='login'" in body,
                      'limit %d: a newcomer gets the login page after a burst of %d (%d%s)' %
                      (limit, count, status, '' if status else ': ' + body.decode()))
                if status != 200:
                    for what, times in room_events(scratch, limit):
                        print('       %6d  %s' % (times, what))
                for s in opened:
                    s.close()
                check(settled(proc, port, before + 4),
                      'limit %d: descriptors back to %d (+4) after the burst of %d: %d' %
                      (limit, before, count, descriptors(proc.pid)))
            if limit == 1024:
                # One descriptor per connection: 100 idle ones, each answered once (a few of the
                # connections before them may still be closing).
                base = descriptors(proc.pid)
                idle = []
                for _ in range(100):
                    s = socket.create_connection(('127.0.0.1', port), timeout=20)
                    request(port, '/login.html', keep=s)
                    idle.append(s)
                held = descriptors(proc.pid)
                check(before + 100 <= held <= base + 102,
                      'one descriptor per connection: %d with 100 idle, %d before' % (held, base))
                for s in idle:
                    s.close()
                # 50 answers of a style sheet on one kept-alive connection: none stalls on a
                # delayed acknowledgement (some 40 ms, for many answers in a row). A loaded machine
                # may hold one answer back for a moment; two are a stall.
                keep = socket.create_connection(('127.0.0.1', port), timeout=20)
                took = []
                for _ in range(50):
                    asked = time.monotonic()
                    status, body = request(port, '/css/halbrick.css', keep=keep)
                    took.append(time.monotonic() - asked)
                    if status != 200:
                        check(False, "kept-alive style sheet: %d" % status)
                keep.close()
                took.sort()
                check(took[-2] < 0.020, 'style sheet 50 times on one connection: the two slowest %.1f and %.1f ms' %
                      (took[-2] * 1000, took[-1] * 1000))
            ok, took = stopped_in_time(proc)
            check(ok, 'limit %d: SIGTERM ends it in %.2f s' % (limit, took))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
