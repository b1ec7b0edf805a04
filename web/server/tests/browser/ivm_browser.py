#!/usr/bin/env python3
"""The voice-mail pages in a real browser, as a person uses them, on a database with a
voice-mail system "Voice" placed through the routines: the administrator creates a voice box
for Pia's number (is told when a number or a forwarding is refused), changes it (an empty PIN
keeps the stored one); Pia changes her own box; the administrator deletes the box, changes the
system, loads a voice package into it, deletes it and creates it again on its module. After each form the
change is read back through the routines on the same database. Every page's scripts must run: a
script error fails the test.

usage: ivm_browser.py <zuzo15> <feature_seed> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Browser, body_text, check, choose, failures, fill, login, no_errors, open_in_base,  # noqa: E402
                     records, require, submit, submit_for_alert, wait_for)

ZUZO, SEED, WEB_ROOT = sys.argv[1:4]
PASSWORD = 'Ivm-br0wser'


def seed(db):
    done = subprocess.run([SEED, db, 'seed'], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the voice-mail system is placed: ' + done.stderr.strip())
    return dict(part.split('=') for part in done.stdout.split())


def link(session, text):
    """The address of the working frame's link that reads `text` ('' when none)."""
    href = session.script("var a = Array.from(document.links).find(l => l.textContent.trim() == arguments[0]);"
                          "return a ? a.href : '';", text)
    return href[href.index('/ivm/'):] if '/ivm/' in href else ''


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-ivm.', seed, alerts=True) as b:
        session, url = b.session, b.url
        ids = b.prepared or {}
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')

        def stored(kind):
            return records(SEED, b.db).get(kind, [])

        # A new box whose number would be forwarded to the voice mail, which this system does not
        # offer: the form comes back with the reason and its values, and nothing is stored.
        open_in_base(session, url, '/ivm/boxes/change.html', 'ivm')
        no_errors(session, 'new box')
        fill(session, 'BoxPin', '4711')
        choose(session, 'RumlSof1', 'internal')
        submit(session, 'New box with a forwarding', [('BoxName', 'Front desk'), ('BoxRnr1', '202')])
        check(stored('box') == [], 'the refused box is not stored')
        text = body_text(session)
        check(session.script("return location.pathname;") == '/ivm/boxes/change.html' and 'Front desk' not in text
              and session.script("return document.FormChange.BoxName.value;") == 'Front desk',
              'the box form comes back with its values')
        check(session.script("return document.querySelector('strong') ? document.querySelector('strong').innerText : '';") != '',
              'the box form says why the box was refused')

        # A number that is no call number of the system: the page says so, nothing is stored.
        alert = submit_for_alert(session, [('BoxName', 'Front desk'), ('BoxRnr1', '7777')])
        check(bool(alert), 'a refused number is reported (%r)' % alert)
        check(stored('box') == [], 'the box with the refused number is not stored')

        # Without the forwarding: a box for the administrator's number 202, with a PIN and a mail address.
        # The form comes back after the alert: its fields are there once it has loaded.
        check(wait_for(session, 'FrameBase', "input[name='BoxPin']"), 'the box form is there again after the alert')
        fill(session, 'BoxPin', '4711')
        choose(session, 'RumlSof1', 'off')
        session.click(session.find("input[name='SigEmail']"))
        submit(session, 'New box', [('BoxName', 'Front desk'), ('BoxRnr1', '202'), ('MaxAnzNachr', '20'),
                                    ('SigEmailAdr', 'desk@example.com')], listed='Front desk')
        boxes = stored('box')
        check(len(boxes) == 1, 'one box is stored (%s)' % boxes)
        box = boxes[0] if boxes else {}
        check(box.get('name') == 'Front desk' and box.get('numbers') == '202' and box.get('ivmid') == ids.get('ivmid'),
              'the box has its name, number and system (%s)' % box)
        check(box.get('pin') == '4711' and box.get('max') == '20', 'the box keeps the PIN and the message count given')
        check(box.get('email') == '1' and box.get('address') == 'desk@example.com', 'the box signals by mail')

        # Its form, opened from the list: no PIN shown; a new name and length, the PIN left empty.
        change = link(session, 'Front desk')
        check(bool(change), 'the list links the box to its form')
        if change:
            open_in_base(session, url, change, 'ivm')
            no_errors(session, 'box form')
            pin = session.script("return document.FormChange.BoxPin.value;")
            check(pin == '' and '4711' not in session.script("return document.documentElement.outerHTML;"),
                  'the box form shows no PIN')
            submit(session, 'Change box', [('BoxName', 'Reception'), ('MaxLenNachr', '60')], listed='Reception')
            box = (stored('box') or [{}])[0]
            check(box.get('name') == 'Reception' and box.get('len') == '60', 'the box has its new name and length (%s)' % box)
            check(box.get('pin') == '4711', 'the empty PIN field keeps the stored PIN')

        # Pia, whose number it is, keeps her own box: the limits are not hers to change, name and
        # PIN are.
        check(login(session, url, 'pia', 'Pia-pw-202'), 'the box owner logs in')
        open_in_base(session, url, '/ivm/boxes/view.html', 'ivm')
        no_errors(session, 'her box list')
        own = link(session, 'Reception')
        check(bool(own), 'her list links her box to its form')
        if own:
            open_in_base(session, url, own, 'ivm')
            check(session.script("return document.FormChange.MaxAnzNachr === undefined;") is True
                  and '20' in body_text(session), 'her form shows the message limit, not as a field')
            fill(session, 'BoxPin', '2468')
            submit(session, 'Own box', [('BoxName', 'Pia box')], listed='Pia box')
            box = (stored('box') or [{}])[0]
            check(box.get('name') == 'Pia box' and box.get('pin') == '2468' and box.get('max') == '20',
                  'her box has her name and PIN, the limit as the administrator set it (%s)' % box)
        check(login(session, url, 'admin', PASSWORD), 'the administrator logs in again')

        # The delete list: the box is marked and deleted.
        open_in_base(session, url, '/ivm/boxes/delete.html', 'ivm')
        no_errors(session, 'box delete list')
        session.script("Array.from(document.querySelectorAll(\"input[type='checkbox']\")).forEach(c => c.checked = true);")
        submit(session, 'Delete box')
        check(stored('box') == [], 'the box is deleted')

        # The system's form: name, message limit and drop number.
        open_in_base(session, url, '/ivm/properties/view.html', 'ivm')
        no_errors(session, 'system list')
        system = link(session, 'Voice')
        check(bool(system), 'the list links the system to its form')
        if system:
            open_in_base(session, url, system, 'ivm')
            no_errors(session, 'system form')
            submit(session, 'Change system', [('IvmName', 'Voice two'), ('IvmMaxAnzNachr', '400')],
                   listed='Voice two')
            ivm = (stored('ivm') or [{}])[0]
            check(ivm.get('name') == 'Voice two' and ivm.get('max') == '400',
                  'the system has its new name and message limit (%s)' % ivm)

        # A voice package through the system's language page: its Upload button sends it into
        # the system's folder (its language reaches the voice mail only when that is plugged in).
        package = os.path.join(b.scratch, 'english.ziv')
        done = subprocess.run([SEED, b.db, 'package', package], capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, 'the voice package is written: ' + done.stderr.strip())
        open_in_base(session, url, '/ivm/properties/languages.html?IvmId=%s' % ids.get('ivmid'), 'ivm')
        no_errors(session, 'language page')
        session.type(session.find("input[type='file']"), package)
        submit(session, 'Voice package', button='ButtonUpload')
        check(session.script("return location.pathname;") == '/ivm/properties/view.html',
              'the upload returns to the system list')
        check(os.path.isfile(os.path.join(b.db, 'files', 'ivm', ids.get('ivmid', ''), 'welcome.726')),
              'the announcement is in the system\'s folder')

        # Deleted from the delete list, and made again on the module that is free again.
        open_in_base(session, url, '/ivm/properties/delete.html', 'ivm')
        no_errors(session, 'system delete list')
        session.script("Array.from(document.querySelectorAll(\"input[type='checkbox']\")).forEach(c => c.checked = true);")
        submit(session, 'Delete system')
        check(stored('ivm') == [], 'the system is deleted')

        # The new-system form (the list's New button) first tells what must follow the creation.
        open_in_base(session, url, '/ivm/properties/view.html', 'ivm')
        session.script("FunctionCreate();")
        notice = None
        deadline = time.monotonic() + 30
        while notice is None and time.monotonic() < deadline:
            notice = session.alert_text()
        if notice is not None:
            session.accept_alert()
        check(bool(notice), 'the new-system form tells what follows (%r)' % notice)
        wait_for(session, 'FrameBase', "input[name='IvmName']")
        alert = submit_for_alert(session, [('IvmName', 'Voice new'), ('IvmRnr', '901'), ('IvmMaxAnzNachr', '300')])
        ivm = stored('ivm')
        check(len(ivm) == 1 and ivm[0].get('name') == 'Voice new' and ivm[0].get('number') == '901',
              'the new system is stored (%s, %r)' % (ivm, alert))
        check('Voice new' in body_text(session), 'the list shows the new system')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
