#!/usr/bin/env python3
"""zuzo15 killed (SIGKILL) between two uses of its database, so that no in-use mark is left, and
the store's data file damaged afterwards: the next start checks it, restores the newest backup
that passes the check and says so on the console and in the event log, then serves the
administrator kept in it. With the newest backup damaged too, the older one is taken; with no
good backup the start ends with words naming the run folder and every backup tried, and the
files stay as they were. The bootstrap's start restores and says so alike.

usage: recovery_check.py <zuzo15> <web root>
"""
import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from pipe_lines import check, raw, read_line, verdict

ZUZO, WEB_ROOT = sys.argv[1], sys.argv[2]


def logs_in(port):
    """The administrator logs in and his summary page is read (two uses of the database)."""
    head, body = raw(port, b'GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n' % port)
    challenge = re.search(rb"NAME='challenge' VALUE='([0-9a-f]{32})'", body).group(1).decode()
    md5 = lambda text: hashlib.md5(text.encode()).hexdigest()
    form = 'user=admin&challenge=%s&login=%s' % (challenge, md5(challenge + md5('S3cret-pw')))
    head, _ = raw(port, ('POST /summary.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\nContent-Type: '
                         'application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s' % (port, len(form), form)).encode())
    session = re.search(r'Set-Cookie: (zuzo_sid=[0-9a-f]+)', head)
    if not session:
        return False
    _, page = raw(port, ('GET /summary.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\nCookie: %s\r\n\r\n'
                         % (port, session.group(1))).encode())
    return b'ImageConfigUM' in page


def damage(path):
    """Overwrites 5,000 bytes of the file from byte 100 on."""
    with open(path, 'r+b') as f:
        f.seek(100)
        f.write(bytes((i * 37 + 11) & 255 for i in range(5000)))


def read(path):
    with open(path, 'rb') as f:
        return f.read()


class Server:
    def __init__(self, db, env):
        self.proc = subprocess.Popen([ZUZO, '/dbpath:' + db, '/port:0', '/webroot:' + WEB_ROOT],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        line = read_line(self.proc.stdout, 60)
        match = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
        self.port = int(match.group(1)) if match else None

    def errors(self):
        """What the server wrote to its console's error stream, once it has ended."""
        return self.proc.stderr.read().decode(errors='replace')

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=10)


def run_case(scratch, what, damaged_backups, by_bootstrap=False):
    print('--- ' + what, flush=True)
    db = os.path.join(scratch, what.replace(' ', '-')) + '/'
    events = os.path.join(scratch, what.replace(' ', '-') + '.events')
    env = dict(os.environ, FRV_EVENTLOG_FILE=events)
    made = subprocess.run([ZUZO, '/dbpath:' + db, '/bootstrap:admin'], capture_output=True, timeout=120,
                          env=dict(env, ZUZO_ADMIN_PASSWORD='S3cret-pw'))
    check(made.returncode == 0, 'the administrator is made')
    run = db + 'recstore/dbx/run/'
    # Two starts after the bootstrap (whose own start made the first backup): each backs up the
    # files as the last one left them when they differ; two backups, both good.
    for _ in range(2):
        server = Server(db, env)
        check(server.port is not None and logs_in(server.port), 'the administrator logs in')
        # Between two uses: the database closed, no in-use mark.
        check(not os.path.exists(run + 'dbfiles_in_use'), 'killed between two uses: no in-use mark')
        server.kill()
    backups = sorted(glob.glob(db + 'db*/dbx/b*/'))
    check(len(backups) == 2, 'two backups (%s)' % ', '.join(backups))
    damage(run + 'dbx.d01')
    for b in backups[len(backups) - damaged_backups:]:
        damage(b + 'dbx.d01')
    damaged = read(run + 'dbx.d01')
    good = [b for b in backups[:len(backups) - damaged_backups]]
    # The start that restores backs the files up anew (two backups kept): the bytes are kept here.
    good_bytes = read(good[-1] + 'dbx.d01') if good else b''

    if by_bootstrap:
        # The bootstrap's start checks and restores as the server's does, then finds the
        # administrator kept in the backup.
        again = subprocess.run([ZUZO, '/dbpath:' + db, '/bootstrap:admin'], capture_output=True, timeout=120,
                               env=dict(env, ZUZO_ADMIN_PASSWORD='Other-pw1'))
        logged = read(events).decode(errors='replace') if os.path.exists(events) else ''
        said = 'restored from the newest backup that passes the check (%s)' % good[-1]
        check(again.returncode == 0 and b'an administrator exists already' in again.stdout,
              'the bootstrap finds the administrator: %s' % again.stdout.decode(errors='replace').strip())
        check(said in again.stderr.decode(errors='replace'), 'the bootstrap says so')
        check(read(run + 'dbx.d01') == good_bytes, 'the newest good backup is restored: ' + good[-1])
        check(said in logged, 'the event says so')
        server = Server(db, env)
        check(server.port is not None and logs_in(server.port), 'the administrator logs in after it')
        server.kill()
        return
    server = Server(db, env)
    logged = read(events) if os.path.exists(events) else b''
    logged = logged.decode(errors='replace')
    if good:
        check(server.port is not None, 'the server starts')
        check(read(run + 'dbx.d01') == good_bytes, 'the newest good backup is restored: ' + good[-1])
        if damaged_backups == 0:
            check(server.port is not None and logs_in(server.port), 'the administrator kept in the backup logs in')
        else:
            # The older backup was made before the administrator was (at the bootstrap's start).
            check(server.port is not None and b"NAME='challenge'" in raw(server.port, (
                'GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n' % server.port).encode())[1],
                  'the server serves the login form')
        server.proc.terminate()
        server.proc.wait(timeout=10)
        said = 'restored from the newest backup that passes the check (%s)' % good[-1]
        console = server.errors()
        check(said in console, 'the console says so: ' + console.strip())
        check('//' not in console + logged, 'one slash between the folders of every path the words name')
        check(said in logged, 'the event says so')
        check('was closed at the end of its last use, but its files dbx.d01' in logged, 'the event names the file')
    else:
        check(server.port is None and server.proc.wait(timeout=30) == 2, 'the start fails')
        console = server.errors()
        print(console.strip())
        check('//' not in console, 'one slash between the folders of every path the words name')
        check(os.path.normpath(run) in console, 'the words name the run folder')
        check(all(os.path.normpath(b) in console for b in backups), 'the words name every backup tried')
        check('no backup passes the check' in logged, 'the event says no backup passes the check')
        check(read(run + 'dbx.d01') == damaged, 'the damaged files stay as they were')


def main():
    scratch = tempfile.mkdtemp(prefix='zuzo-recovery.')
    try:
        run_case(scratch, 'store damaged', 0)
        run_case(scratch, 'store and newest backup damaged', 1)
        run_case(scratch, 'store and every backup damaged', 2)
        run_case(scratch, 'store damaged before a bootstrap', 0, by_bootstrap=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict()


if __name__ == '__main__':
    sys.exit(main())
