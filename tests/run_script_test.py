#!/usr/bin/env python3
"""scripts/run's first words as a person types them, on the programs of a tree built already
(RUN_BUILT: nothing installed or built): the usage for help, a refusal in words of a word that is
neither a command nor a folder (with nothing made for it), the release refused before anything
starts, the desktop's display that cannot be opened said in one line, its offscreen picture the
owner's alone under umask 000, zltbrowser started alone on a root, a folder's web
configurator; a tree without its folder check, and the scripts' folder check itself, refused in
words; and, as root, every program's data folder below another account's folder refused with
nothing written there.

usage: run_script_test.py <source dir> <build dir>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from script_checks import check, finish, lines_until, tree

SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
RUN = os.path.join(SOURCE, 'scripts', 'run')
# The first port of the web configurator's, should one start (a folder's case; a refusal gone).
PORT = 20000 + os.getpid() % 20000


def environment(home, **more):
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'OSTIVA_DATA_DIR', 'OSTIVA_MODULE_DIR')}
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, 'data'), XDG_CONFIG_HOME=os.path.join(home, 'config'),
               XDG_STATE_HOME=os.path.join(home, 'state'), RUN_BUILT=BUILD, LC_ALL='C.UTF-8',
               ZUZO_PORT=str(PORT))
    env.update(more)
    return env


def run(args, home, cwd, **more):
    """The command's status and output; a command that has not ended within its bound (a server
    started where a refusal was due) is ended and counts as status -1."""
    try:
        return subprocess.run([RUN] + args, cwd=cwd, env=environment(home, **more), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or '')
        err = e.stderr.decode() if isinstance(e.stderr, bytes) else (e.stderr or '')
        return subprocess.CompletedProcess(e.cmd, -1, out, err + '\n[%s did not end within 120 s]' % ' '.join(args))


def free_display():
    """A display number no X server listens on."""
    n = 90 + os.getpid() % 400
    while os.path.exists('/tmp/.X11-unix/X%d' % n) or os.path.exists('/tmp/.X%d-lock' % n):
        n += 1
    return ':%d' % n


work = tempfile.mkdtemp(prefix='run-script-')
try:
    # The first words: usage, refusal or the command's own answer; a mistyped word makes nothing.
    cases = [
        (['--help'], 0, 'usage: scripts/run', 'stdout'),
        (['-h'], 0, 'usage: scripts/run', 'stdout'),
        (['help'], 0, 'usage: scripts/run', 'stdout'),
        (['simulatr'], 2, '"simulatr" is neither a command (desktop, simulator, help) nor a folder', 'stderr'),
        (['destkop'], 2, '"destkop" is neither a command (desktop, simulator, help) nor a folder', 'stderr'),
        (['--port', '8001'], 2, '"--port" is neither a command', 'stderr'),
        (['simulator', '3.1'], 2, 'no simulator of release 3.1 (1.0, 1.2, 2.1', 'stderr'),
        (['desktop', 'a.png', 'b.png'], 2, 'desktop takes one picture file at most', 'stderr'),
        (['desktop', 'mine.qyb'], 2, 'desktop draws its picture into a file named .png, not mine.qyb', 'stderr'),
        (['desktop', '--bad'], 2, 'desktop has no option --bad (a picture file beginning with a dash', 'stderr'),
        (['simulator', '--bad'], 2, 'simulator has no option --bad (it takes a release: 1.0, 1.2', 'stderr'),
    ]
    for args, status, words, stream in cases:
        home = tempfile.mkdtemp(dir=work)
        cwd = tempfile.mkdtemp(dir=work)
        result = run(args, home, cwd)
        text = getattr(result, stream)
        what = ' '.join(args)
        check(result.returncode == status, '%s: status %d (%d)' % (what, status, result.returncode))
        check(words in text, '%s: says %r (%r)' % (what, words, text[:300]))
        check(tree(cwd) == [] and tree(home) == [], '%s: makes nothing (%s)' % (what, tree(cwd) + tree(home)))

    # The desktop with a display that cannot be opened: one line that says what to do, never
    # Qt's abort (status 134).
    for name, more, words in [
        ('DISPLAY naming no server', {'DISPLAY': free_display()}, 'cannot be opened'),
        ('WAYLAND_DISPLAY alone', {'WAYLAND_DISPLAY': 'wayland-none'}, 'set DISPLAY'),
    ]:
        home = tempfile.mkdtemp(dir=work)
        if os.environ.get('ASAN_OPTIONS'):
            # In the checking build the leak check's tracer can crash on a program that ends
            # before its threads have settled; what is checked here is the line and the status.
            more = dict(more, ASAN_OPTIONS=os.environ['ASAN_OPTIONS'] + ':detect_leaks=0')
        result = run(['desktop'], home, work, **more)
        lines = [line for line in result.stderr.splitlines() if line.strip()]
        check(result.returncode == 1, 'desktop, %s: status 1 (%d)' % (name, result.returncode))
        check(len(lines) == 1 and words in lines[0] and 'unset' in lines[0],
              'desktop, %s: one line with what to do (%r)' % (name, result.stderr[-600:]))

    # reg from a shell, with nothing named in the environment, sets the machine's hives the desktop
    # of scripts/run desktop reads: a junction of the desktop's namespace set in HKLM is in its tree.
    home = tempfile.mkdtemp(dir=work)
    key = ('HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\'
           '{5E7A0C11-2D3B-4C5D-8E9F-A0B1C2D3E4F5}')
    env = environment(home)
    env.pop('RUN_BUILT')
    reg = os.path.join(BUILD, 'bin', 'reg')
    # The machine's own hives are never written: where an installation's modules are registered
    # (its hkcr.reg), reg uses those and the case is left out.
    prefix = [line.split('=', 1)[1].strip() for line in open(os.path.join(BUILD, 'CMakeCache.txt'))
              if line.startswith('CMAKE_INSTALL_PREFIX:')][0]
    installed = os.path.join(prefix, 'share', 'ostiva', 'hkcr.reg')
    if os.path.exists(installed):
        print('skipped: reg from a shell uses the installation\'s hives (%s)' % installed)
    else:
        told = subprocess.run([reg, '--help'], env=env, capture_output=True, text=True, timeout=60).stdout
        hives = os.path.join(home, 'data', 'Halbrick', 'Tessavo', 'desktop')
        named = 'HKLM and HKCR are in ' + hives in told
        check(named, 'reg --help names the desktop\'s hives (%r)' % told)
    if not os.path.exists(installed) and named:  # else reg would write elsewhere: never the machine's
        set_by_hand = subprocess.run([reg, 'set', key, '', 'Set from a shell'], env=env, capture_output=True, text=True,
                                     timeout=60)
        check(set_by_hand.returncode == 0, 'reg set HKLM from a shell (%r)' % set_by_hand.stderr)
        picture = os.path.join(home, 'desktop.png')
        result = run(['desktop', picture], home, work)
        listed = open(picture + '.json').read() if os.path.exists(picture + '.json') else ''
        check(result.returncode == 0 and '"text":"Set from a shell"' in listed,
              'the desktop reads the HKLM value reg set (%d: %r)' % (result.returncode, result.stderr[-400:]))

    # The offscreen picture and its description show the user's data: the owner's alone under
    # umask 000, a description left open to all by an earlier run tightened too.
    home = tempfile.mkdtemp(dir=work)
    picture = os.path.join(home, 'open.png')
    with open(picture + '.json', 'w'):
        pass
    os.chmod(picture + '.json', 0o666)
    drawn = subprocess.run([RUN, 'desktop', picture], cwd=work, env=environment(home), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120, umask=0)
    modes = [oct(os.stat(p).st_mode & 0o777) if os.path.exists(p) else None for p in (picture, picture + '.json')]
    check(drawn.returncode == 0 and modes == ['0o600', '0o600'],
          'the offscreen picture and its .json under umask 000: 0600 (%d, %s, %r)'
          % (drawn.returncode, modes, drawn.stderr[-300:]))

    # zltbrowser started alone on a root, after scripts/run desktop registered the modules: the
    # root its --help offers opens; one it cannot show names what is missing and what to do.
    zltbrowser = os.path.join(BUILD, 'bin', 'zltbrowser')
    hives = os.path.join(home, 'data', 'Halbrick', 'Tessavo', 'desktop')
    for what, root, more, status, words in [
            ('the catalogue', '{A307142C-06BD-11D3-AD86-00E02935D8C8}', {}, 0, 'written'),
            # (scripts/run desktop has run: the advice is to check the class id, not to run it.)
            ('a class nobody registered', '{A307142C-06BD-11D3-AD86-00E02935D8C9}', {}, 1,
             'is not registered: no module of those scripts/run desktop registered (%s) registers this class id. '
             'Check the class id' % hives),
            ('hives named, modules not', '{A307142C-06BD-11D3-AD86-00E02935D8C8}', {'OSTIVA_DATA_DIR': hives}, 1,
             'set OSTIVA_MODULE_DIR to the folder that holds it')]:
        env = environment(home, QT_QPA_PLATFORM='offscreen', **more)
        env.pop('RUN_BUILT')
        shown = subprocess.run([zltbrowser, '--root', root, '--screenshot', os.path.join(home, 'alone.png')], cwd=work,
                               env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        check(shown.returncode == status and words in shown.stdout + shown.stderr,
              'zltbrowser --root alone, %s: status %d, says %r (%d, %r)'
              % (what, status, words, shown.returncode, (shown.stdout + shown.stderr)[-400:]))

    # A folder named with a slash: the web configurator's database seeded there and served.
    home = tempfile.mkdtemp(dir=work)
    cwd = tempfile.mkdtemp(dir=work)
    server = subprocess.Popen([RUN, './web'], cwd=cwd, env=environment(home),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    how, seen = lines_until(server, 'web configurator: http://127.0.0.1:', 60)
    check(how != 'late', './web: neither served nor ended within 60 s (%r)' % seen)
    server.terminate()
    server.wait(timeout=60)
    check(any('first administrator: admin / ' in line for line in seen), './web: the first administrator (%r)' % seen)
    check(any('web configurator: http://127.0.0.1:' in line for line in seen), './web: served')
    check(os.path.isdir(os.path.join(cwd, 'web')), './web: the database is made in the folder named')

    # A tree whose folder check is not built: each start refuses in words, before anything is made.
    unbuilt = os.path.join(work, 'unbuilt')
    os.makedirs(os.path.join(unbuilt, 'bin'))
    home = os.path.join(work, 'unbuilt-home')
    os.makedirs(home)
    for word in ('desktop', 'simulator'):
        result = run([word], home, work, RUN_BUILT=unbuilt)
        check(result.returncode == 2, '%s on a tree without private_dir: status 2 (%d)' % (word, result.returncode))
        check(os.path.join(unbuilt, 'bin', 'private_dir') + ' is missing: build the tree first' in result.stderr,
              '%s on a tree without private_dir: says so (%r)' % (word, result.stderr[-400:]))
        check(os.listdir(home) == [], '%s on a tree without private_dir: makes nothing (%s)' % (word, os.listdir(home)))
    # The scripts' check itself, as they source it: without the tool, or with a folder the tool
    # refuses (one below a file), status 2 and the words, and nothing made.
    plain = os.path.join(home, 'plain')
    open(plain, 'w').close()
    for build, folder, words in ((unbuilt, os.path.join(home, 'data'), 'bin/private_dir is missing'),
                                 (BUILD, os.path.join(plain, 'data'), plain)):
        result = subprocess.run(['bash', '-c', 'source "$1" && private_data_dir "$2" "$3" "a script"', '_',
                                 os.path.join(SOURCE, 'scripts', 'private-dir.sh'), build, folder],
                                capture_output=True, text=True, timeout=60)
        check(result.returncode == 2 and result.stderr.startswith('a script: ') and words in result.stderr and
              not os.path.exists(folder), 'the folder check of %s: status 2, says why, makes nothing (%d, %r)' %
              (folder, result.returncode, result.stderr))

    # As root: a data folder inside a folder of another account is refused by each program's start
    # in words, and nothing is written there.
    if os.geteuid() == 0:
        theirs = os.path.join(work, 'theirs')
        os.makedirs(os.path.join(theirs, 'home'))
        os.chown(theirs, 65534, 65534)
        os.chmod(theirs, 0o755)
        home = os.path.join(theirs, 'home')
        before = tree(theirs)
        for args in (['desktop'], ['simulator'], [os.path.join(home, 'web')]):
            result = run(args, home, work)
            what = args[0] if len(args[0]) < 20 else 'the web configurator'
            check(result.returncode != 0, '%s below another account: refused (%d)' % (what, result.returncode))
            check(theirs + ' belongs to another user (uid 65534)' in result.stderr,
                  '%s below another account: says so (%r)' % (what, result.stderr[-400:]))
            check(tree(theirs) == before, '%s below another account: writes nothing (%s)' % (what, tree(theirs)))
    else:
        print('skip the folders of another account: not root')
finally:
    shutil.rmtree(work, ignore_errors=True)

finish()
