#!/usr/bin/env python3
"""Refused forms and a logout by a link, in a real browser after a real login, in German: the
Create User form of a German administrator sent with a login name another user has, and with two different passwords,
comes back with its reason and what was typed (the password fields empty), and makes nobody;
the same form with a free name then makes the user. A link with "logout" ends no session: the
portal says why and the session keeps working; the Abmelden button ends it.

usage: refusals_browser.py <zuzo15> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Browser, accept_and_wait, body_text, check, choose, fill, failures, login, no_errors,  # noqa: E402
                     open_in_base, require, submit, wait_for, wait_for_script)

ZUZO, WEB_ROOT = sys.argv[1:3]
PASSWORD = 'Br0wser-pw'
TYPED = [('lastname', 'Zorn'), ('firstname', 'Zoe'), ('dept', 'Lager'), ('EMAIL', 'zoe@example.org')]

# What is sent, the reason shown, and the login name the form comes back with.
REFUSALS = [
    ('a login name in use', 'dora', ('Zoe-pw1', 'Zoe-pw1'), 'Dieser Anmeldename ist bereits vergeben.'),
    ('two different passwords', 'zoe', ('Zoe-pw1', 'Zoe-pw2'), 'Die beiden Passwörter stimmen nicht überein.'),
]


def values(session, names):
    return session.script("return arguments[0].map(n => document.FormChange[n] ? document.FormChange[n].value : null);",
                          names)


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-refusals.') as b:
        session, url = b.session, b.url
        # The bootstrapped administrator makes a German one, who works on.
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')
        open_in_base(session, url, '/um/users/create.html')
        submit(session, 'Create User chef', [('loginname', 'chef'), ('passwd', 'Chef-pw1'), ('passwd2', 'Chef-pw1')],
               [('group', 'Administratoren'), ('uilang2', 'german')], 'chef')
        require(login(session, url, 'chef', 'Chef-pw1'), 'the German administrator logs in')
        open_in_base(session, url, '/um/users/create.html')
        submit(session, 'Create User dora', [('loginname', 'dora'), ('lastname', 'Dorn'), ('passwd', 'Dora-pw1'),
                                             ('passwd2', 'Dora-pw1')], listed='dora')

        for what, name, (pw1, pw2), reason in REFUSALS:
            open_in_base(session, url, '/um/users/create.html')
            for field, text in [('loginname', name)] + TYPED + [('passwd', pw1), ('passwd2', pw2)]:
                fill(session, field, text)
            # Another group than the one proposed (the least privileged).
            group = session.script("var s = document.FormChange.group; s.selectedIndex = s.options.length - 1;"
                                   "return s.options[s.selectedIndex].text;")
            check(accept_and_wait(session), what + ': the form is answered')
            no_errors(session, what)
            shown = body_text(session)
            check(reason in shown, '%s: the form says "%s" (%r)' % (what, reason, shown[-600:]))
            names = ['loginname'] + [f for f, _ in TYPED] + ['passwd', 'passwd2']
            kept = values(session, names)
            check(kept == [name] + [t for _, t in TYPED] + ['', ''],
                  '%s: the typed names are kept, the passwords not: %s' % (what, kept))
            check(session.script("var s = document.FormChange.group; return s.options[s.selectedIndex].text;") == group,
                  '%s: the chosen group is kept' % what)
            check(session.script("return document.activeElement ? document.activeElement.name : '';") ==
                  ('loginname' if name == 'dora' else 'passwd'), '%s: the field at fault has the focus' % what)

        # The form as it came back, the passwords typed alike: the user is made.
        fill(session, 'passwd', 'Zoe-pw1')
        fill(session, 'passwd2', 'Zoe-pw1')
        check(accept_and_wait(session), 'the corrected form is answered')
        check('zoe' in body_text(session), 'the corrected form makes zoe (%r)' % body_text(session)[-600:])
        open_in_base(session, url, '/um/users/view.html')
        listed = body_text(session)
        check(listed.count('dora') == 1, 'one user dora only')

        # A link that says "logout" ends nothing, and the portal says so.
        session.frame(None)
        session.frame('FrameBase')
        uid = session.script("var m = /uid=(0x[0-9A-Fa-f]{8})/.exec(document.documentElement.innerHTML);"
                             "return m ? m[1] : '';")
        require(bool(uid), 'the working frame names the session id')
        session.frame(None)
        session.go(url + '?uid=%s&logout=1' % uid)
        check(wait_for_script(session, 'FrameBase', "document.body && document.body.innerText.indexOf("
                              "'Ein Abmelden über einen Link beendet nichts') >= 0"),
              'a logout link: the portal says it ended nothing')
        check(wait_for(session, 'FrameBase', "img[name='ImageConfigUM']"), 'a logout link: the portal of the session')
        open_in_base(session, url, '/um/users/view.html')
        check('zoe' in body_text(session), 'a logout link: the session still works')

        # The Abmelden button ends it: the same pages then need a login.
        session.frame(None)
        session.go(url)
        session.frame('FrameTop')
        session.script('window.confirm = function() { return true; }; FunctionLogout();')
        check(wait_for(session, 'FrameBase', "input[name='password']"), 'Abmelden: the login form again')
        session.frame(None)
        session.go(url + 'um/users/view.html?uid=%s' % uid)
        check('zoe' not in body_text(session), 'Abmelden: the user list is not shown any more')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
