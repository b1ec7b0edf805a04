#!/usr/bin/env python3
"""The portal in a real browser: headless Chromium logs in through the login form (whose script
computes the MD5 answer), and the login and summary pages are kept as screenshots.

usage: portal_browser.py <zuzo15> <web root> <artefact folder>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import hashlib
import os
import re
import struct
import sys
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webdriver  # noqa: E402
from harness import Browser, check, failures, login, wait_for  # noqa: E402

ZUZO, WEB_ROOT, ARTEFACTS = sys.argv[1:4]
PASSWORD = 'Br0wser-pw'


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


def other_client_login(url, user, password):
    """A login through the form by another local client without cookies of the browser; the
    page it is answered with."""
    with urllib.request.urlopen(url + 'login.html', timeout=10) as answer:
        body = answer.read().decode('latin-1')
        cookie = answer.headers['Set-Cookie'].split(';')[0]
    challenge = re.search(r"NAME='login' VALUE='([0-9a-f]+)'", body).group(1)

    def md5(text):
        return hashlib.md5(text.encode()).hexdigest()
    form = ('user=%s&login=%s' % (user, md5(challenge + md5(password)))).encode()
    request = urllib.request.Request(url + 'summary.html', data=form, headers={'Cookie': cookie})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.read().decode('latin-1')


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-browser.') as b:
        r = b.bootstrap
        check(r.returncode == 0 and b'first administrator: admin / ' in r.stdout, 'bootstrap prints the administrator once')
        session = b.session

        # The start frameset with the login form in its working frame.
        session.go(b.url)
        # The top bar before a login speaks the login form's language.
        session.frame('FrameTop')
        bar = session.script('return document.body.innerText;')
        check('Hilfe' in bar and 'Help' not in bar, 'the top bar before a login is German (%s)' % bar.strip())
        session.frame(None)
        session.frame('FrameBase')
        user = session.find("input[name='user']")
        check(session.script("return MD5('abc');") == '900150983cd24fb0d6963f7d28e17f72', "the page's MD5('abc')")
        shot = session.screenshot()
        open(os.path.join(ARTEFACTS, 'login.png'), 'wb').write(shot)
        check(png_colours(shot) > 1, 'login.png is not blank')

        # A wrong password shows the error text (the login form is German); then the right one logs in.
        session.type(user, 'admin')
        session.type(session.find("input[name='password']"), 'wrong')
        session.click(session.find("input[name='ButtonOK']"))
        try:
            session.find_xpath("//b[contains(., 'Falsche Anmeldedaten. Bitte versuchen Sie es erneut.')]")
            check(True, 'wrong password: error text')
        except webdriver.WebDriverError as error:
            check(False, 'wrong password: error text (%s)' % error)
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        # Meanwhile another local client asks for the login form 1,100 times: the user's form stays good.
        for _ in range(1100):
            with urllib.request.urlopen(b.url + 'login.html', timeout=10) as answer:
                answer.read()
        session.click(session.find("input[name='ButtonOK']"))

        # The form's frame breaks out into the session's frameset; its working frame is the summary.
        found = wait_for(session, 'FrameBase', "img[name='ImageConfigUM']")
        check(found, 'logged in: the summary shows the user-management icon')
        cookie_visible = session.script('return document.cookie;')
        check('zuzo_sid' not in cookie_visible, 'the session cookie is out of reach of scripts')
        session.frame(None)
        shot = session.screenshot()
        open(os.path.join(ARTEFACTS, 'summary.png'), 'wb').write(shot)
        check(png_colours(shot) > 1, 'summary.png is not blank')

        # Logged out and in again (the logout ended the browser's device token, the login gives it
        # a new one); then, while another client guesses the password, the browser gets in with
        # the right one, and a client without its device token is locked (and answered as for a
        # wrong password: the lock is not told).
        session.frame(None)
        session.frame('FrameTop')
        session.script('window.confirm = function() { return true; }; FunctionLogout();')
        check(wait_for(session, 'FrameBase', "input[name='password']"), 'logged out: the login form again')
        check(login(session, b.url, 'admin', PASSWORD), 'logged in again after the logout')
        for _ in range(6):
            other_client_login(b.url, 'admin', 'guess')
        locked = other_client_login(b.url, 'admin', PASSWORD)
        check('Falsche Anmeldedaten' in locked and 'Bitte warten Sie' not in locked,
              'another client with the right password is locked, told nothing of the lock')
        check(login(session, b.url, 'admin', PASSWORD), 'the browser that logged in before gets in')
        session.frame(None)
        check('zuzo_dev' not in session.script('return document.cookie;'), 'the device token is out of reach of scripts')
    print('%d passed, %d failed' % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


sys.exit(main())
