#!/usr/bin/env python3
"""The user-group pages in a real browser: a group whose name is a script is created through the
change form and listed as text; the script never runs.

usage: users_browser.py <zuzo15> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webdriver  # noqa: E402

ZUZO, WEB_ROOT = sys.argv[1:3]
SKIP = 77
PASSWORD = 'Br0wser-pw'
NAME = '<svg/onload=Z=1>'  # 16 characters: the longest a group name may be
failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def skip(why):
    print('SKIPPED: ' + why, flush=True)
    sys.exit(SKIP)


def read_line(stream, seconds, want):
    deadline = time.monotonic() + seconds
    buffer = b''
    while time.monotonic() < deadline:
        if not select.select([stream], [], [], deadline - time.monotonic())[0]:
            break
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            break
        buffer += chunk
        for line in buffer.decode(errors='replace').splitlines():
            if want in line:
                return line
    return ''


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def main():
    browser = shutil.which('chromium') or shutil.which('chromium-browser')
    driver = shutil.which('chromedriver')
    if not browser or not driver:
        skip('chromium and chromium-driver are not installed (scripts/test installs them)')
    scratch = tempfile.mkdtemp(prefix='zuzo-users.')
    server = chrome = session = None
    try:
        db = os.path.join(scratch, 'db')
        env = dict(os.environ, ZUZO_ADMIN_PASSWORD=PASSWORD)
        subprocess.run([ZUZO, '/dbpath:' + db, '/bootstrap:admin'], env=env, capture_output=True, timeout=120)
        fifo = os.path.join(scratch, 'stop')
        os.mkfifo(fifo)
        server = subprocess.Popen([ZUZO, '/dbpath:' + db, '/port:0', '/webroot:' + WEB_ROOT, '/closeevent:' + fifo],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = read_line(server.stdout, 60, 'http://')
        url = line[line.find('http://'):].split()[0] if line else ''
        check(url.startswith('http://127.0.0.1:'), 'server prints its URL')
        if not url:
            return 1
        port = free_port()
        chrome = subprocess.Popen([driver, '--port=%d' % port], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if not read_line(chrome.stdout, 30, 'started successfully'):
            skip('chromedriver did not start')
        options = {'binary': browser,
                   'args': ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                            '--window-size=1280,900', '--user-data-dir=' + os.path.join(scratch, 'chrome')]}
        try:
            session = webdriver.Session('http://127.0.0.1:%d' % port,
                                        {'alwaysMatch': {'browserName': 'chrome', 'goog:chromeOptions': options}})
        except (webdriver.WebDriverError, OSError) as error:
            skip('the browser cannot start here: %s' % error)
        session.implicit_wait(10000)

        session.go(url)
        session.frame('FrameBase')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))
        deadline = time.monotonic() + 30
        logged_in = False
        while not logged_in and time.monotonic() < deadline:
            try:
                session.frame(None)
                session.frame('FrameBase')
                session.find("img[name='ImageConfigUM']")
                logged_in = True
            except webdriver.WebDriverError:
                pass
        check(logged_in, 'logged in')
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
    finally:
        if session:
            session.close()
        if chrome:
            chrome.terminate()
            chrome.wait(timeout=30)
        if server:
            try:
                with open(os.path.join(scratch, 'stop'), 'w') as f:
                    f.write('x')
                server.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                server.kill()
        shutil.rmtree(scratch, ignore_errors=True)
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
