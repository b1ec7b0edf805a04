#!/usr/bin/env python3
"""The key pages of a system telephone and of a SIP telephone in a real browser, as a person uses
them: the administrator opens an empty function key (it offers no label, having nowhere to keep
one), adds a destination to it, changes that destination and deletes it again, and each time
reads the result back on the key's view; then, by clicks only, opens an empty key of the SIP
telephone, chooses its kind in the selection (which reloads the editor for that kind), fills it
in and stores it, and finds it on the telephone's overview.
Every page's scripts must run: a script error fails the test.

usage: keys_browser.py <zuzo15> <terminal_seed> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, body_text, check, click_and_wait, failures, login, no_errors, open_in_base, require, submit  # noqa: E402
import webdriver  # noqa: E402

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
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')
        user, egid, taid = ids.get('userid'), ids.get('egid'), ids.get('taid')
        key = '?userid=%s&egid=%s&taid=%s&tapos=0/%%200/%%202' % (user, egid, taid)
        key_view = '/um/users/keyview.html' + key

        # The empty function key has no label to offer yet.
        open_in_base(session, url, key_view)
        no_errors(session, 'empty key view')
        check(not session.script("return document.getElementsByName('talabel').length;"),
              'the empty function key offers no label')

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

        # The SIP telephone: an empty key's row, its kind chosen in the selection, Accept.
        overview = '/um/users/egview.html?userid=%s&sipphid=%s' % (user, ids.get('sipphid'))
        open_in_base(session, url, overview)
        no_errors(session, 'SIP telephone')
        row = session.find_xpath("//a[contains(@href, 'keyadd.html') and contains(@href, 'taid=0')]")
        check(click_and_wait(session, row), 'the key row opens the SIP key editor')
        no_errors(session, 'SIP key editor')
        kind = session.find_xpath("//select[@name='spkeytype']/option[@value='3']")
        check(click_and_wait(session, kind), 'choosing the kind reloads the editor')
        chosen = session.script("var s = document.FormChange.spkeytype; return s.options[s.selectedIndex].value;")
        check(chosen == '3', 'the editor shows the chosen kind (%s)' % chosen)
        no_errors(session, 'SIP key editor of the kind')
        submit(session, 'SIP key', [('value', '301'), ('talabel', 'Reception')])
        text = body_text(session)
        check('Number missing' not in text and 'Nummer fehlt' not in text, 'the key is stored: %s' % text[:300])
        open_in_base(session, url, overview)
        text = body_text(session)
        check('301' in text and 'Reception' in text, 'the overview lists the new key')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
