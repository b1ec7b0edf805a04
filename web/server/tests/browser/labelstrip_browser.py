#!/usr/bin/env python3
"""The label-strip window of a type-4 system telephone in a real browser: the administrator,
who owns the telephone's number, opens the page; the strip is one row of five key cells, and the
window is kept as a screenshot.

usage: labelstrip_browser.py <zuzo15> <terminal_seed> <web root> <artefact folder>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, check, failures, wait_for  # noqa: E402

ZUZO, SEED, WEB_ROOT, ARTEFACTS = sys.argv[1:5]
PASSWORD = 'Strip-br0wser'


def seed(db):
    done = subprocess.run([SEED, db], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the telephone is placed: ' + done.stderr.strip())
    return dict(part.split('=') for part in done.stdout.split())


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-strip.', seed) as b:
        session, url = b.session, b.url
        ids = b.prepared or {}
        session.go(url)
        session.frame('FrameBase')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))
        check(wait_for(session, 'FrameBase', "img[name='ImageConfigUM']"), 'logged in')
        session.frame(None)

        session.go(url + 'um/users/labelstrip.html?userid=%s&egid=%s&size=10' % (ids.get('userid'), ids.get('egid')))
        cells = session.script("return document.querySelectorAll('td.ls4first, td.ls4mid, td.ls4last').length;")
        check(cells == 5, 'the strip has five cells (%s)' % cells)
        rows = session.script("return document.querySelectorAll('table.ls tr').length;")
        check(rows == 1, 'in one row (%s)' % rows)
        widths = session.script(
            "return Array.from(document.querySelectorAll('table.ls td')).map(c => c.getBoundingClientRect().width);")
        check(len(widths) == 5 and widths[0] > widths[1] and abs(widths[0] - widths[4]) < 1,
              'the outer cells are wider than the inner ones (%s)' % widths)
        shot = session.screenshot()
        open(os.path.join(ARTEFACTS, 'labelstrip.png'), 'wb').write(shot)
        check(len(shot) > 1000, 'labelstrip.png was taken')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
