#!/usr/bin/env python3
"""The portal in a real browser: headless Chromium logs in through the login form (whose script
computes the MD5 answer), and the login and summary pages are kept as screenshots.

usage: portal_browser.py <zuzo15> <web root> <artefact folder>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webdriver  # noqa: E402

ZUZO, WEB_ROOT, ARTEFACTS = sys.argv[1:4]
SKIP = 77
PASSWORD = 'Br0wser-pw'
failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def skip(why):
    print('SKIPPED: ' + why, flush=True)
    sys.exit(SKIP)


def read_line(stream, seconds, want):
    """The first line holding `want` that a process prints within `seconds` ('' when none)."""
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


def png_colours(data):
    """How many different colours a PNG screenshot holds (RGB or RGBA, 8 bits, any filter)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return 0
    pos, idat, width, height, channels = 8, b'', 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            channels = {2: 3, 6: 4}.get(colour, 0)
            if depth != 8 or not channels:
                return 0
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        for i in range(0, stride, channels * 7):
            colours.add(bytes(line[i:i + 3]))
        previous = line
    return len(colours)


def main():
    browser = shutil.which('chromium') or shutil.which('chromium-browser')
    driver = shutil.which('chromedriver')
    if not browser or not driver:
        skip('chromium and chromium-driver are not installed (scripts/test installs them)')
    os.makedirs(ARTEFACTS, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix='zuzo-browser.')
    server = chrome = session = None
    try:
        db = os.path.join(scratch, 'db')
        env = dict(os.environ, ZUZO_ADMIN_PASSWORD=PASSWORD)
        r = subprocess.run([ZUZO, '/dbpath:' + db, '/bootstrap:admin'], env=env, capture_output=True, timeout=120)
        check(r.returncode == 0 and b'first administrator: admin / ' in r.stdout, 'bootstrap prints the administrator once')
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

        # The start frameset with the login form in its working frame.
        session.go(url)
        session.frame('FrameBase')
        user = session.find("input[name='user']")
        check(session.script("return MD5('abc');") == '900150983cd24fb0d6963f7d28e17f72', "the page's MD5('abc')")
        shot = session.screenshot()
        open(os.path.join(ARTEFACTS, 'login.png'), 'wb').write(shot)
        check(png_colours(shot) > 1, 'login.png is not blank')

        # A wrong password shows the error text; then the right one logs in.
        session.type(user, 'admin')
        session.type(session.find("input[name='password']"), 'wrong')
        session.click(session.find("input[name='ButtonOK']"))
        try:
            session.find_xpath("//b[contains(., 'Wrong login data. Please retry.')]")
            check(True, 'wrong password: error text')
        except webdriver.WebDriverError as error:
            check(False, 'wrong password: error text (%s)' % error)
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))

        # The form's frame breaks out into the session's frameset; its working frame is the summary.
        found = False
        deadline = time.monotonic() + 30
        while not found and time.monotonic() < deadline:
            try:
                session.frame(None)
                session.frame('FrameBase')
                session.find("img[name='ImageConfigUM']")
                found = True
            except webdriver.WebDriverError:
                pass  # the frameset was still loading: the element look-ups wait on their own
        check(found, 'logged in: the summary shows the user-management icon')
        cookie_visible = session.script('return document.cookie;')
        check('zuzo_sid' not in cookie_visible, 'the session cookie is out of reach of scripts')
        session.frame(None)
        shot = session.screenshot()
        open(os.path.join(ARTEFACTS, 'summary.png'), 'wb').write(shot)
        check(png_colours(shot) > 1, 'summary.png is not blank')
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
    print('%d passed, %d failed' % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


sys.exit(main())
