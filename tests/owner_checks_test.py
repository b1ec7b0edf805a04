#!/usr/bin/env python3
"""The data folders of the desktop, the simulator, the web configurator and offline-db, reached
through a link, as a person starts them (scripts/run, build/bin/offline-db) on the programs of a
tree built already: a link of the user's own to a folder below another account's folder, and
another account's link in a sticky folder to a folder of the user's, are refused in words naming
them, with nothing written and no mode changed; a link of the user's own to a folder of the user's
own is taken.

Runs as root (to give folders and links to another account) in network, mount and process
namespaces of its own (the simulator's ports and port mapper, and /run, are the test's own);
skipped (77) otherwise.

usage: owner_checks_test.py <source dir> <build dir>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from script_checks import check, finish, lines_until

SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
RUN = os.path.join(SOURCE, 'scripts', 'run')
OTHER = 65534

if os.environ.get('OWNER_CHECKS_INSIDE') != '1':
    if os.geteuid() != 0:
        print('skipped: needs root to give folders and links to another account')
        sys.exit(77)
    if subprocess.run(['unshare', '-n', '-m', '-p', '-f', '--mount-proc', 'true']).returncode != 0:
        print('skipped: no namespaces here')
        sys.exit(77)
    os.execvpe('unshare', ['unshare', '-n', '-m', '-p', '-f', '--mount-proc', sys.executable] + sys.argv,
               dict(os.environ, OWNER_CHECKS_INSIDE='1'))

subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=True)
subprocess.run(['mount', '-t', 'tmpfs', 'tmpfs', '/run'], check=True)
os.umask(0o022)


def snapshot(*tops):
    """Every path below the folders with its owner and mode, links not followed."""
    seen = {}
    for top in tops:
        for folder, dirs, files in os.walk(top):
            for name in [''] + dirs + files:
                path = os.path.join(folder, name) if name else folder
                st = os.lstat(path)
                seen[path] = (st.st_uid, st.st_mode)
    return seen


def start(program, data, work):
    """Starts the program as a person does, on the data folder `data` (XDG_DATA_HOME); its status
    and output once it has ended, or once it serves (then it is ended: status 'serving')."""
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'OSTIVA_DATA_DIR', 'OSTIVA_MODULE_DIR',
                        'XDG_RUNTIME_DIR')}
    env.update(HOME=os.path.join(work, 'home'), XDG_DATA_HOME=data, XDG_CONFIG_HOME=os.path.join(work, 'config'),
               XDG_STATE_HOME=os.path.join(work, 'state'), RUN_BUILT=BUILD, LC_ALL='C.UTF-8', TELSIM_PASSWORD='secret',
               SIMULATOR_RPCBIND='/bin/false', ZUZO_PORT='8000', TMPDIR=work)
    serving = {'simulator': 'Ctrl-C stops the simulator', 'web': 'web configurator: http://'}
    command = {'desktop': [RUN, 'desktop', os.path.join(work, 'picture.png')], 'simulator': [RUN, 'simulator'],
               'web': [RUN], 'offline-db': [os.path.join(BUILD, 'bin', 'offline-db')]}[program]
    process = subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    how, said = lines_until(process, serving.get(program), 60)
    if how == 'seen':
        process.terminate()
        process.wait(timeout=30)
        return 'serving', ''.join(said)
    if how == 'late':
        process.wait()
        check(False, '%s on %s: neither served nor ended within 60 s (%r)' % (program, data, ''.join(said)[-500:]))
        return 'late', ''.join(said)
    return process.wait(timeout=30), ''.join(said)


work = tempfile.mkdtemp(prefix='owner-checks-')
os.chmod(work, 0o755)
try:
    for program in ('desktop', 'simulator', 'web', 'offline-db'):
        case_dir = os.path.join(work, program)
        os.makedirs(os.path.join(case_dir, 'home'))
        # Another account's folder (0755) with a folder of the user's below it; a sticky folder with
        # another account's link in it; folders of the user's own.
        theirs = os.path.join(case_dir, 'theirs')
        os.makedirs(os.path.join(theirs, 'share'))
        os.chown(theirs, OTHER, OTHER)
        sticky = os.path.join(case_dir, 'sticky')
        os.makedirs(sticky)
        os.chmod(sticky, 0o1777)
        mine, mine_too = os.path.join(case_dir, 'mine'), os.path.join(case_dir, 'mine-too')
        os.makedirs(mine)
        os.makedirs(mine_too)
        os.symlink(os.path.join(theirs, 'share'), os.path.join(case_dir, 'home', 'to-theirs'))
        os.symlink(mine, os.path.join(sticky, 'web'))
        os.lchown(os.path.join(sticky, 'web'), OTHER, OTHER)
        os.symlink(mine_too, os.path.join(case_dir, 'home', 'to-mine'))
        cases = [
            ('a link of the user\'s own to a folder below another account\'s',
             os.path.join(case_dir, 'home', 'to-theirs'), theirs + ' belongs to another user (uid %d)' % OTHER),
            ('another account\'s link in a sticky folder to a folder of the user\'s',
             os.path.join(sticky, 'web'), os.path.join(sticky, 'web') + ' belongs to another user (uid %d)' % OTHER),
            ('a link of the user\'s own to a folder of the user\'s', os.path.join(case_dir, 'home', 'to-mine'), None),
        ]
        for what, data, refusal in cases:
            before = snapshot(theirs, sticky, mine)
            status, said = start(program, data, case_dir)
            name = '%s, %s' % (program, what)
            if refusal:
                check(status not in (0, 'serving'), '%s: refused (%s)' % (name, status))
                check(refusal in said, '%s: says %r (%r)' % (name, refusal, said[-500:]))
                check(snapshot(theirs, sticky, mine) == before, '%s: nothing written, no mode changed' % name)
            else:
                check(status in (0, 'serving'), '%s: taken (%s: %r)' % (name, status, said[-500:]))
                check(os.path.isdir(os.path.join(mine_too, 'Halbrick', 'Tessavo')),
                      '%s: the data are in the folder the link leads to' % name)
finally:
    shutil.rmtree(work, ignore_errors=True)

finish('owner checks: all cases passed')
