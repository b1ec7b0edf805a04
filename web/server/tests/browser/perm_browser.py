#!/usr/bin/env python3
"""The configurator permissions in a real browser, as a person uses them: the administrator opens
the permissions of a level from their list, changes two of them (ARS and bundles), sends the
form, and reads both back in the form. Every page's scripts must run: a script error fails the
test.

usage: perm_browser.py <zuzo15> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, check, failures, login, no_errors, open_in_base, require, submit  # noqa: E402

ZUZO, WEB_ROOT = sys.argv[1:3]
PASSWORD = 'Perm-br0wser'


def ticked(session, name):
    return session.script("var f = document.querySelector(\"input[name='%s']\"); return f ? f.checked : null;" % name)


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-perm.') as b:
        session, url = b.session, b.url
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')

        # The list's Change button opens the form of the same level.
        open_in_base(session, url, '/zltperm/view.html?berzlt=2')
        no_errors(session, 'permission list')
        session.click(session.find("input[name='ButtonChange']"))
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not session.script(
                "return location.pathname == '/zltperm/change.html' && document.readyState == 'complete';"):
            pass
        no_errors(session, 'permission form')
        before = {name: ticked(session, name) for name in ('Ars', 'Bdl')}
        check(None not in before.values(), 'the form offers ARS and bundles')
        for name in before:
            session.click(session.find("input[name='%s']" % name))
        submit(session, 'Permissions')

        open_in_base(session, url, '/zltperm/change.html?berzlt=2')
        after = {name: ticked(session, name) for name in before}
        check(all(after[name] == (not before[name]) for name in before),
              'the form shows both permissions changed (%s, then %s)' % (before, after))
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
