#!/usr/bin/env python3
"""zuzo15's data folder under a loose umask, started as scripts/run starts it (the first
administrator, then the server on the same folder): after a login every file it holds is 0600 and
every folder 0700; a looser folder of the user's own given to it is tightened, one of another user
refused in words with nothing written.

usage: private_data_check.py <zuzo15>
"""
import hashlib
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

import pipe_lines
from pipe_lines import check, read_line, verdict

ZUZO = sys.argv[1]


def raw(port, data):
    """The answer's status (0 when it is no HTTP answer), head and body."""
    head, body = pipe_lines.raw(port, data)
    status = int(head.split()[1]) if head.startswith('HTTP/') else 0
    return status, head, body


def log_in(port, user, password):
    """Logs in through the login form as a browser does; the summary page's body, or b''."""
    status, head, body = raw(port, b'GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n' % port)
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


def open_to_others(top):
    """Every entry at or below `top` (not following links) that group or others may use."""
    loose = []
    for folder, dirs, files in os.walk(top):
        for path in [folder] + [os.path.join(folder, name) for name in files]:
            mode = os.lstat(path).st_mode
            if not stat.S_ISLNK(mode) and mode & 0o077:
                loose.append('%o %s' % (stat.S_IMODE(mode), os.path.relpath(path, top)))
    return loose


def bootstrap(folder):
    return subprocess.run([ZUZO, '/dbpath:' + folder, '/bootstrap:admin'], capture_output=True, timeout=120,
                          env=dict(os.environ, ZUZO_ADMIN_PASSWORD='S3cret-pw'))


def serve_and_log_in(scratch, folder):
    fifo = os.path.join(scratch, 'stop')
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    proc = subprocess.Popen([ZUZO, '/dbpath:' + folder, '/port:0', '/webroot:' + os.path.join(scratch, 'web'),
                             '/closeevent:' + fifo], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = read_line(proc.stdout, 60)
    match = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
    page = log_in(int(match.group(1)), 'admin', 'S3cret-pw') if match else b''
    with open(fifo, 'w') as f:
        f.write('x')
    try:
        code = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = None
    return page, code


def main():
    os.umask(0o022)
    scratch = tempfile.mkdtemp(prefix='zuzo15-private.')
    try:
        os.makedirs(os.path.join(scratch, 'web'))
        # A home as useradd makes it under umask 022; the default folder of scripts/run below it.
        home = os.path.join(scratch, 'home')
        os.makedirs(os.path.join(home, '.local', 'share'))
        check(stat.S_IMODE(os.stat(home).st_mode) == 0o755, 'the home is 0755 under umask 022')
        default = os.path.join(home, '.local', 'share', 'Halbrick', 'Tessavo', 'web')
        made = bootstrap(default)
        check(made.returncode == 0 and b'first administrator: admin' in made.stdout,
              'first administrator made in the default folder (%s)' % made.stderr.decode(errors='replace').strip())
        page, code = serve_and_log_in(scratch, default)
        check(page != b'', 'the administrator logs in and gets the summary')
        check(code == 0, 'stops on the close event with status 0 (%s)' % code)
        loose = open_to_others(os.path.join(home, '.local', 'share', 'Halbrick'))
        entries = sum(1 + len(files) for _, _, files in os.walk(default))
        check(entries > 5 and not loose, 'none of the %d entries of the data folder and the folders made on the way '
              'is open to group or others: %s' % (entries, loose))
        check(stat.S_IMODE(os.stat(os.path.join(home, '.local', 'share')).st_mode) == 0o755,
              'a folder above that the program did not make keeps its mode')

        # A folder of the user's own given as the argument, made 0755 with a file in it by an
        # earlier run: tightened; the folder above it is left as it is.
        given = os.path.join(home, 'pbx')
        os.makedirs(given)
        os.chmod(given, 0o755)
        made = bootstrap(given)
        check(made.returncode == 0, 'first administrator made in a given 0755 folder')
        check(stat.S_IMODE(os.stat(given).st_mode) == 0o700, 'the given 0755 folder is tightened to 0700')
        check(not open_to_others(given), 'nothing in the given folder is open to others: %s' % open_to_others(given))
        check(stat.S_IMODE(os.stat(home).st_mode) == 0o755, 'the home above it keeps 0755')

        # Another user's folder: one given away when this runs as root, else the root folder.
        theirs = '/'
        if os.geteuid() == 0:
            theirs = os.path.join(scratch, 'theirs')
            os.makedirs(theirs)
            os.chmod(theirs, 0o755)
            os.chown(theirs, 65534, 65534)
        if os.stat(theirs).st_uid == os.geteuid():
            print('skip another user\'s folder: no folder of another user here')
        else:
            before = sorted(os.listdir(theirs)), stat.S_IMODE(os.stat(theirs).st_mode)
            for run in (bootstrap(theirs), subprocess.run([ZUZO, '/dbpath:' + theirs, '/port:0'], capture_output=True,
                                                         timeout=60)):
                message = run.stderr.decode(errors='replace').strip()
                check(run.returncode == 2 and 'belongs to another user' in message,
                      'another user\'s folder is refused in words: ' + message)
            check((sorted(os.listdir(theirs)), stat.S_IMODE(os.stat(theirs).st_mode)) == before,
                  'nothing is written to another user\'s folder and its mode stays')
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict()


if __name__ == '__main__':
    sys.exit(main())
