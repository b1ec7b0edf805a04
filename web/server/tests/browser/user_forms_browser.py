#!/usr/bin/env python3
"""The forms that change users and telephone books, driven in a real browser as a person would:
an administrator creates a group and a user with a password through Create User; the new user
logs in with it (in the same browser, which replaces the administrator's session); the
administrator gives her a new password through Change User, and only the new one logs in; she
adds an entry to her telephone book, imports books from files and exports it. Each import replaces
the book with the file's good lines and reports what it stored and left out; the book is read back
through the routines. Every page's scripts must run: a script error, or a script printed as text,
fails the test.

usage: user_forms_browser.py <zuzo15> <web root> <feature_seed>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, body_text, check, failures, login, no_errors, open_in_base, require, submit, wait_for  # noqa: E402

ZUZO, WEB_ROOT, SEED = sys.argv[1:4]
PASSWORD = 'Br0wser-pw'


# Import files, what the page reports in her language, German (None: the book's list, no report),
# and the book afterwards (the group keeps ten entries).
IMPORTS = [
    ('Cole;Carl;0309876;;;;\nDorn;Dina;0305555;;;;\n', None, ['Cole', 'Dorn']),
    ('Abel;;1;;;;\nBad<x;;2;;;;\nshort;;3;;\nEve;;4;;;;\n',
     ['Im Telefonbuch gespeicherte Einträge: 2',
      'Fehlerhafte Zeilen der Importdatei, nicht gespeichert: 1. Zeilennummer (CSV): 3',
      'Einträge, die nicht in das Telefonbuch geschrieben werden konnten: 1. Zeilennummer (CSV): 2'], ['Abel', 'Eve']),
    (''.join('N%02d;;%d;;;;\n' % (i, i) for i in range(1, 13)),
     ['Im Telefonbuch gespeicherte Einträge: 10',
      'Einträge, die nicht in das Telefonbuch geschrieben werden konnten: 2. Zeilennummer (CSV): 11-12',
      'Die Höchstzahl der Telefonbucheinträge je Benutzer der Benutzergruppe ist erreicht.'],
     ['N%02d' % i for i in range(1, 11)]),
]


def book_of(db, uid):
    """The surnames of the user's book, read back through the routines."""
    done = subprocess.run([SEED, db, 'book', uid], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the book is read back' + (': ' + done.stderr.strip() if done.returncode else ''))
    return [dict(f.split('=', 1) for f in line.split('|')[1:])['surname'] for line in done.stdout.splitlines()]


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-forms.') as b:
        session, url = b.session, b.url
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')
        no_errors(session, 'login and summary')

        # A group whose users keep their own data (the built-in groups are full or view only).
        open_in_base(session, url, '/um/groups/choice.html')
        session.click(session.find_xpath("//a[contains(@href, 'bCreate=1')]"))
        check(wait_for(session, 'FrameBase', "input[name='GrpName']"), 'the group form opens')
        no_errors(session, 'group form')
        submit(session, 'Create group', [('GrpName', 'Staff'), ('TbMax', '10')], [('BerUm', 'personally')], 'Staff')

        # Create User: the password is typed in clear, the page's script sends only its digest.
        open_in_base(session, url, '/um/users/create.html')
        text = body_text(session)
        check('function' not in text and 'MD5' not in text, 'Create User shows no script text')
        submit(session, 'Create User', [('loginname', 'dora'), ('lastname', 'Dorn'), ('passwd', 'Dora-pw1'),
                                        ('passwd2', 'Dora-pw1'), ('rnr', '')], [('group', 'Staff')], 'dora')
        uid = session.script("var a = Array.from(document.links).find(l => l.textContent == 'dora');"
                             "var m = a ? /userid=(\\d+)/.exec(a.href) : null; return m ? m[1] : '';")
        check(bool(uid), 'the list links the new user')

        # She logs in with that password in the same browser: she, not the administrator.
        check(login(session, url, 'dora', 'Dora-pw1'), 'the new user logs in with the password given on the page')
        session.frame(None)
        session.frame('FrameTop')
        check('dora' in body_text(session), 'the top bar names the user logged in')
        no_errors(session, 'login of the new user')

        # Change User: the administrator gives her a new password.
        check(login(session, url, 'admin', PASSWORD), 'the administrator logs in again')
        open_in_base(session, url, '/um/users/change.html?userid=%s' % uid)
        check('function' not in body_text(session), 'Change User shows no script text')
        no_errors(session, 'Change User')
        submit(session, 'Change User', [('passwd', 'Dora-pw2'), ('passwd2', 'Dora-pw2')])
        check(not login(session, url, 'dora', 'Dora-pw1'), 'the old password no longer logs in')
        check(login(session, url, 'dora', 'Dora-pw2'), 'the new password logs in')
        no_errors(session, 'password change')

        # Her telephone book: add an entry, import a file, export it.
        open_in_base(session, url, '/um/users/tbeadd.html?userid=%s' % uid)
        if not session.script("return document.forms.length;"):
            check(False, 'the telephone book add form opens')
        else:
            submit(session, 'Add entry', [('lastname', 'Abel'), ('tbeval0', '0301234')], listed='Abel')
            book = os.path.join(b.scratch, 'book.csv')
            for content, report, kept in IMPORTS:
                with open(book, 'w') as f:
                    f.write(content)
                open_in_base(session, url, '/um/users/tbimport.html?userid=%s' % uid)
                session.type(session.find("input[type='file']"), book)
                submit(session, 'Import', button='ButtonUpload')
                shown = body_text(session)
                if report is None:
                    check(all(name in shown for name in kept) and 'Abel' not in shown,
                          'the imported book replaces the old one')
                else:
                    for part in report:
                        check(part in shown, 'the import reports "%s": %s' % (part, shown[:400]))
                no_errors(session, 'Import')
                stored = book_of(b.db, uid)
                check(stored == kept, 'the book holds the good lines only: %s' % stored)

            open_in_base(session, url, '/um/users/tbexport.html?userid=%s' % uid)
            action = session.script("var f = document.forms[0]; return f ? f.action : '';")
            check('tbsave.html' in action, 'Export: the form saves the book')
            no_errors(session, 'Export')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
