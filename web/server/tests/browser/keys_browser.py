#!/usr/bin/env python3
"""The key pages of a system telephone in a real browser, as a person uses them: the
administrator opens an empty function key, adds a destination to it, changes that destination
and deletes it again, and each time reads the result back on the key's view.
Every page's scripts must run: a script error fails the test.

usage: keys_browser.py <zuzo15> <terminal_seed> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, body_text, check, failures, login, no_errors, open_in_base, submit  # noqa: E402

ZUZO, SEED, WEB_ROOT = sys.argv[1:4]
PASSWORD = 'Keys-br0wser'


def seed(db):
    done = subprocess.run([SEED, db, '--function-key'], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the telephone is placed: ' + done.stderr.strip())
    return dict(part.split('=') for part in done.stdout.split())


def follow(session, part):
    """The address of the first link of the working frame that holds `part` ('' when none): the
    page a person's click on it opens."""
    return session.script("var a = Array.from(document.links).find(l => l.href.indexOf(arguments[0]) >= 0);"
                          "return a ? a.href : '';", part)


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-keys.', seed) as b:
        session, url = b.session, b.url
        ids = b.prepared or {}
        check(login(session, url, 'admin', PASSWORD), 'the administrator logs in')
        user, egid, taid = ids.get('userid'), ids.get('egid'), ids.get('taid')
        key = '?userid=%s&egid=%s&taid=%s&tapos=0/%%200/%%202' % (user, egid, taid)
        key_view = '/um/users/keyview.html' + key

        # The empty function key: Add takes a destination with its label.
        open_in_base(session, url, '/um/users/keyadd.html' + key + '&talmpos=1')
        no_errors(session, 'Add key')
        submit(session, 'Add key', [('talmlabel', 'Sales'), ('talmdest', '301')])
        open_in_base(session, url, key_view)
        no_errors(session, 'key view')
        check('301' in body_text(session), 'the key view lists the destination 301')

        # Change: the destination becomes 302.
        change = follow(session, 'keychange.html')
        check(bool(change), 'the key view links the destination to Change')
        if change:
            open_in_base(session, url, change[change.index('/um/'):])
            no_errors(session, 'Change key')
            submit(session, 'Change key', [('talmdest', '302')])
            open_in_base(session, url, key_view)
            text = body_text(session)
            check('302' in text and '301' not in text, 'the key view lists the changed destination 302')

        # Delete: the destination is marked and deleted; the key is empty again.
        open_in_base(session, url, '/um/users/keydelete.html' + key)
        no_errors(session, 'Delete key')
        session.script("Array.from(document.querySelectorAll(\"input[type='checkbox']\")).forEach(c => c.checked = true);")
        submit(session, 'Delete key')
        open_in_base(session, url, key_view)
        text = body_text(session)
        check('302' not in text and 'Sales' not in text, 'after the delete the key view lists no destination')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
