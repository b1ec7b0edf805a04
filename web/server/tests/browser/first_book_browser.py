#!/usr/bin/env python3
"""The first administrator of a new web configurator keeps a personal telephone book, in a real
browser as a person would: right after the bootstrap, with no group of his own made, he opens his
telephone book from the portal's link, imports a file of five lines and finds the five entries
listed on the page, and the routines read the same five back.

usage: first_book_browser.py <zuzo15> <web root> <feature_seed>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, body_text, check, click_and_wait, failures, login, no_errors, require, submit, wait_for  # noqa: E402

ZUZO, WEB_ROOT, SEED = sys.argv[1:4]
PASSWORD = 'F1rst-admin'
NAMES = ['Abel', 'Berg', 'Cole', 'Dorn', 'Ebert']
BOOK = ''.join('%s;;030%04d;;;;\n' % (name, i) for i, name in enumerate(NAMES, 1))


def open_own_book(session, url):
    """Opens the session user's telephone book as the portal links it; whether its list showed."""
    session.frame(None)
    session.go(url + 'um/users/portaltelbook.html')
    return wait_for(session, 'FrameBase', "input[name='ButtonImport']")


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-firstbook.') as b:
        session, url = b.session, b.url
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')
        check(open_own_book(session, url), 'his telephone book opens')
        uid = session.script("var m = /userid=(\\d+)/.exec(location.search); return m ? m[1] : '';")
        check(bool(uid), 'the book page names his user id')

        book = os.path.join(b.scratch, 'book.csv')
        with open(book, 'w') as f:
            f.write(BOOK)
        check(click_and_wait(session, session.find("input[name='ButtonImport']")), 'the import form opens')
        session.type(session.find("input[type='file']"), book)
        submit(session, 'Import', button='ButtonUpload')
        shown = body_text(session)
        check(all(name in shown for name in NAMES), 'the five entries are listed after the import: %s' % shown[:300])

        check(open_own_book(session, url), 'his telephone book opens again')
        shown = body_text(session)
        check(all(name in shown for name in NAMES), 'the five entries are listed when the book is opened again')
        no_errors(session, 'the book')

        done = subprocess.run([SEED, b.db, 'book', uid], capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, 'the book is read back' + (': ' + done.stderr.strip() if done.returncode else ''))
        stored = sorted(dict(f.split('=', 1) for f in line.split('|')[1:])['surname']
                        for line in done.stdout.splitlines())
        check(stored == NAMES, 'the routines hold the five entries: %s' % stored)
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
