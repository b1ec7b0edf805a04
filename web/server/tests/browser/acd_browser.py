#!/usr/bin/env python3
"""The call-distribution area in a real browser: the administrator creates a group through the
group form, and the "/acd" frameset shows it in the navigation tree and in the group list; the
frameset is kept as a screenshot.

usage: acd_browser.py <zuzo15> <web root> <artefact folder>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, check, failures, wait_for  # noqa: E402

ZUZO, WEB_ROOT, ARTEFACTS = sys.argv[1:4]
PASSWORD = 'Acd-br0wser'


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-acd.') as b:
        session, url = b.session, b.url
        session.go(url)
        session.frame('FrameBase')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))
        check(wait_for(session, 'FrameBase', "img[name='ImageConfigUM']"), 'logged in')
        session.frame(None)

        # A new group: the form proposes a free number; the name is ours.
        session.go(url + 'acd/groups/change.html')
        name = session.find("input[name='AcdGrpName']")
        session.click(name)
        session.type(name, '\ue010' + '\ue003' * 8 + 'Sales')  # End, Backspace x 8, the name
        session.click(session.find("input[name='ButtonAccept']"))
        listed = session.script("return document.body.innerText;")
        check('Sales' in listed, 'the new group is listed')

        # The frameset: the tree names the group and its agents, the list shows it.
        session.go(url + 'acd')
        check(wait_for(session, 'FrameTree', "a"), 'the navigation tree is shown')
        tree = session.script("return document.body.innerText;")
        check("'Sales'" in tree, 'the tree names the group')
        check(wait_for(session, 'FrameBase', "table"), 'the group list is shown')
        check('Sales' in session.script("return document.body.innerText;"), 'the list shows the group')
        session.frame(None)
        shot = session.screenshot()
        open(os.path.join(ARTEFACTS, 'acd.png'), 'wb').write(shot)
        check(len(shot) > 1000, 'acd.png was taken')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
