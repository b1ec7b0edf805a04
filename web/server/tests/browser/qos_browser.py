#!/usr/bin/env python3
"""The QoS pages (connection limits of voice over IP) in a real browser, as a person uses them, on
a database with a Q.SIG-over-IP connection placed through the routines: the administrator
creates a connection count group, is told when a second one takes its name, changes it, puts the
VoIP trunk group into it with a maximum, sets the system's VoIP limit, and deletes the group.
After each form the change is read back through the routines on the same database. Every page's
scripts must run: a script error fails the test.

usage: qos_browser.py <zuzo15> <feature_seed> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Browser, body_text, check, choose, failures, login, no_errors, open_in_base,  # noqa: E402
                     records, require, submit, submit_for_alert, wait_for)

ZUZO, SEED, WEB_ROOT = sys.argv[1:4]
PASSWORD = 'Qos-br0wser'


def seed(db):
    done = subprocess.run([SEED, db, 'seed'], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the VoIP trunk group is placed: ' + done.stderr.strip())
    return dict(part.split('=') for part in done.stdout.split())


def press(session, button, field):
    """Clicks a button of the working frame and waits for the page that shows `field`."""
    session.click(session.find("input[name='%s']" % button))
    check(wait_for(session, 'FrameBase', "input[name='%s']" % field), '%s opens its form' % button)
    no_errors(session, button)


def follow(session, text):
    """Opens the working frame's link that reads `text`, as a click on it; whether there was one."""
    href = session.script("var a = Array.from(document.links).find(l => l.textContent.trim() == arguments[0]);"
                          "return a ? a.href : '';", text)
    if href:
        session.script("window.__old = true; location.href = arguments[0];", href)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not session.script(
                "return window.__old === undefined && document.readyState == 'complete';"):
            pass
    return bool(href)


def ticked(session, name):
    return session.script("return document.FormChange[arguments[0]].checked;", name)


def tick(session, name, on):
    if ticked(session, name) != on:
        session.click(session.find("input[name='%s']" % name))


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-qos.', seed, alerts=True) as b:
        session, url = b.session, b.url
        ids = b.prepared or {}
        bndl = ids.get('bndlid', '0')
        require(login(session, url, 'admin', PASSWORD), 'the administrator logs in')

        def stored(kind):
            return records(SEED, b.db, bndl).get(kind, [])

        # The list shows the VoIP trunk group feature_seed placed.
        trunk = '%s (%s)' % (ids.get('bndlnr'), ids.get('bndlnr'))
        open_in_base(session, url, '/qos/qsig_iptrunk_view.html', 'qos/home.html')
        no_errors(session, 'trunk group list')
        text = body_text(session)
        check(trunk in text and 'Qsig-IP' in text, 'the list shows the Q.SIG-over-IP trunk group')

        # New CC group, counting on.
        press(session, 'ButtonCreate', 'vzgrpname')
        tick(session, 'verbzlgonoff', True)
        submit(session, 'New CC group', [('vzgrpname', 'Sales'), ('verbzlg', '12')], listed='Sales')
        groups = stored('ccgroup')
        check([(g['name'], g['max'], g['counting']) for g in groups] == [('Sales', '12', '1')],
              'the CC group is stored with its maximum and counting (%s)' % groups)

        # A second group of that name: the form comes back with the reason and the values sent.
        press(session, 'ButtonCreate', 'vzgrpname')
        submit(session, 'New CC group of a taken name', [('vzgrpname', 'Sales'), ('verbzlg', '5')])
        check(session.script("return location.pathname;") == '/qos/vzgroup_view.html'
              and session.script("return document.FormChange.verbzlg.value;") == '5',
              'the refused group comes back to its form with the values sent')
        check(bool(session.script("var s = document.querySelector('strong'); return s ? s.innerText : '';")),
              'the form says why the group was refused')
        check(len(stored('ccgroup')) == 1, 'no second group is stored')

        # A maximum beyond the range: the page's own check refuses it before anything is sent.
        open_in_base(session, url, '/qos/vzgroup_view.html', 'qos/home.html')
        alert = submit_for_alert(session, [('vzgrpname', 'Big'), ('verbzlg', '70000')])
        check(bool(alert), 'the form refuses a maximum of 70000 (%r)' % alert)
        check(len(stored('ccgroup')) == 1, 'nothing is stored for it')

        # The group's form from the list: new name and maximum, counting off.
        open_in_base(session, url, '/qos/qsig_iptrunk_view.html', 'qos/home.html')
        check(follow(session, 'Sales'), 'the list links the CC group to its form')
        no_errors(session, 'CC group form')
        check(ticked(session, 'verbzlgonoff') is True, 'the form shows the counting on')
        tick(session, 'verbzlgonoff', False)
        submit(session, 'Change CC group', [('vzgrpname', 'Sales east'), ('verbzlg', '7')], listed='Sales east')
        groups = stored('ccgroup')
        check([(g['name'], g['max'], g['counting']) for g in groups] == [('Sales east', '7', '0')],
              'the CC group has its new name, maximum and counting (%s)' % groups)
        group_id = groups[0]['id'] if groups else ''

        # The trunk group's form from the list: into the group, with a maximum of its own.
        check(follow(session, trunk), 'the list links the trunk group to its form')
        no_errors(session, 'trunk group form')
        choose(session, 'vzgrp', 'Sales east')
        submit(session, 'Trunk group', [('verbzlg', '4')])
        row = (stored('trunk') or [{}])[0]
        check(row.get('ccgroup') == group_id and row.get('max') == '4',
              'the trunk group counts in the CC group with its maximum (%s)' % row)
        check(session.script("return Array.from(document.querySelectorAll('.viewTable a'))"
                             ".some(a => a.textContent.trim() == 'Sales east');"),
              'the trunk group row names its CC group')

        # The VoIP link limit: its view, Change, on with a maximum of 30.
        open_in_base(session, url, '/qos/voip_link_view.html', 'qos/home.html')
        no_errors(session, 'VoIP links')
        press(session, 'ButtonChange', 'conncount')
        tick(session, 'voiplimit', True)
        submit(session, 'VoIP limit', [('conncount', '30')])
        limit = (stored('voiplimit') or [{}])[0]
        check(limit == {'on': '1', 'max': '30'}, 'the VoIP limit is on with 30 connections (%s)' % limit)
        check(session.script("return location.pathname;") == '/qos/voip_link_view.html' and '30' in body_text(session),
              'the VoIP link view shows the new maximum')

        # The delete list: the group is marked and deleted; the trunk group counts in none.
        open_in_base(session, url, '/qos/qsig_iptrunk_view.html', 'qos/home.html')
        press(session, 'ButtonDelete', 'vzgrpcount')
        session.script("Array.from(document.querySelectorAll(\"input[type='checkbox']\")).forEach(c => c.checked = true);")
        submit(session, 'Delete CC group')
        check(stored('ccgroup') == [], 'the CC group is deleted')
        row = (stored('trunk') or [{}])[0]
        check(row.get('ccgroup') == '0', 'the trunk group counts in no group any more (%s)' % row)
        check('Sales east' not in body_text(session), 'the list no longer shows the group')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
