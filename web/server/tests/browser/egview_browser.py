#!/usr/bin/env python3
"""The overview page of a SIP telephone in a real browser: a key value written to break out of
the page (it closes the attribute and opens a script) is shown as text and never runs.

usage: egview_browser.py <zuzo15> <terminal_seed> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, check, failures, wait_for  # noqa: E402

ZUZO, SEED, WEB_ROOT = sys.argv[1:4]
PASSWORD = 'View-br0wser'
VALUE = "x'><script>window.__xss=1</script>"


def seed(db):
    done = subprocess.run([SEED, db], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the telephones are placed: ' + done.stderr.strip())
    return dict(part.split('=') for part in done.stdout.split())


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-egview.', seed) as b:
        session, url = b.session, b.url
        ids = b.prepared or {}
        session.go(url)
        session.frame('FrameBase')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))
        check(wait_for(session, 'FrameBase', "img[name='ImageConfigUM']"), 'logged in')
        session.frame(None)

        session.go(url + 'um/users/egview.html?userid=%s&sipphid=%s' % (ids.get('userid'), ids.get('sipphid')))
        xss = session.script("return typeof window.__xss;")
        check(xss == 'undefined', 'the key value did not run (%s)' % xss)
        text = session.script("return document.body ? document.body.innerText : '';") or ''
        check(VALUE in text, 'the key value is shown as text')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
