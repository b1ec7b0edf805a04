#!/usr/bin/env python3
"""The user-group pages in a real browser: a group whose name is a script is created through the
change form and listed as text; the script never runs.

usage: users_browser.py <zuzo15> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, check, failures, wait_for  # noqa: E402

ZUZO, WEB_ROOT = sys.argv[1:3]
PASSWORD = 'Br0wser-pw'
NAME = '<svg/onload=Z=1>'  # 16 characters: the longest a group name may be


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-users.') as b:
        session, url = b.session, b.url
        session.go(url)
        session.frame('FrameBase')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))
        check(wait_for(session, 'FrameBase', "img[name='ImageConfigUM']"), 'logged in')
        session.frame(None)

        # A new group based on the first group, named with a script.
        session.go(url + 'um/groups/choice.html')
        session.click(session.find_xpath("//a[contains(@href, 'bCreate=1')]"))
        name = session.find("input[name='GrpName']")
        session.script("arguments[0].value = '';", name)
        session.type(name, NAME)
        session.click(session.find("input[name='ButtonAccept']"))
        session.find("table#viewTable")
        listed = session.script("return document.body.innerText;")
        check(NAME in listed, 'the group is listed with its name as text')
        check(session.script("return typeof window.Z;") == 'undefined', 'the name did not run as a script')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
