#!/usr/bin/env python3
"""The remote-service pages in a real browser, as a person uses them: the administrator adds an
address from which remote service may dial in, changes its name, and sets the remote-service
time-out; each result is read back on the page that lists it. Every page's scripts must run: a
script error fails the test.

usage: rsa_browser.py <zuzo15> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, body_text, check, failures, login, no_errors, open_in_base, require, submit  # noqa: E402

ZUZO, WEB_ROOT = sys.argv[1:3]
PASSWORD = 'Rsa-br0wser'


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-rsa.') as b:
        session, url = b.session, b.url
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')

        # A new address, through the list's form.
        open_in_base(session, url, '/rsa/ipaddr/change.html')
        no_errors(session, 'new address')
        submit(session, 'New address', [('RsaIpAdr', '10.0.0.7'), ('RsaIpNme', 'Branch')], listed='10.0.0.7')
        check('Branch' in body_text(session), 'the list names the new address')

        # Its name changed through the form the list links.
        change = session.script("var a = Array.from(document.links).find(l => l.href.indexOf('ipaddr/change.html') >= 0"
                                " && l.href.indexOf('RsaIpId=') >= 0); return a ? a.href : '';")
        check(bool(change), 'the list links the address to its form')
        if change:
            open_in_base(session, url, change[change.index('/rsa/'):])
            no_errors(session, 'address form')
            submit(session, 'Change address', [('RsaIpNme', 'Head office')], listed='Head office')
            check('Branch' not in body_text(session), 'the old name is gone')

        # The remote-service settings: the time-out in minutes.
        open_in_base(session, url, '/rsa/rasset/change.html')
        no_errors(session, 'remote-service settings')
        submit(session, 'Settings', [('Tio', '7')])
        open_in_base(session, url, '/rsa/rasset/change.html')
        value = session.script("var f = document.querySelector(\"input[name='Tio']\"); return f ? f.value : '';")
        check(value == '7', 'the settings keep the time-out of 7 minutes (%s)' % value)
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
