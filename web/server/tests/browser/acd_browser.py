#!/usr/bin/env python3
"""The call-distribution area in a real browser: the administrator creates a group through the
group form, and the "/acd" frameset shows it in the navigation tree and in the group list; the
frameset is kept as a screenshot. Then the group's form, opened from the list, changes its name
and holding positions; Pia's number (placed by feature_seed through the configuration routines) is added to it as
an agent and supervisor, switched out of it through her agent form and removed through the
agents' delete list; the group's delete list deletes it. Each change is read back through the
routines on the same database. Every page's scripts must run: a script error fails the test.

usage: acd_browser.py <zuzo15> <web root> <artefact folder> <feature_seed>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Browser, body_text, check, choose, failures, no_errors, open_in_base, records, require,  # noqa: E402
                     submit, wait_for)

ZUZO, WEB_ROOT, ARTEFACTS, SEED = sys.argv[1:5]
PASSWORD = 'Acd-br0wser'


def seed(db):
    done = subprocess.run([SEED, db, 'seed'], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the user with the number 202 is placed: ' + done.stderr.strip())


def agents(db):
    return records(SEED, db).get('acdagent', [])


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-acd.', seed) as b:
        session, url = b.session, b.url
        session.go(url)
        session.frame('FrameBase')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), PASSWORD)
        session.click(session.find("input[name='ButtonOK']"))
        require(wait_for(session, 'FrameBase', "img[name='ImageConfigUM']"), 'logged in')
        session.frame(None)

        # A new group, in the area's frameset: the form proposes a free number; the name is ours.
        open_in_base(session, url, '/acd/groups/change.html', 'acd')
        no_errors(session, 'new group')
        submit(session, 'New group', [('AcdGrpName', 'Sales')], listed='Sales')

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
        groups = records(SEED, b.db).get('acdgroup', [])
        check([g['name'] for g in groups] == ['Sales'], 'the group is stored (%s)' % groups)

        # Its form from the list: a new name and five holding positions.
        open_in_base(session, url, '/acd/groups/view.html', 'acd')
        no_errors(session, 'group list')
        href = session.script("var a = Array.from(document.links).find(l => l.textContent.trim() == 'Sales');"
                              "return a ? a.href : '';")
        check(bool(href), 'the list links the group to its form')
        if href:
            open_in_base(session, url, href[href.index('/acd/'):], 'acd')
            no_errors(session, 'group form')
            submit(session, 'Change group', [('AcdGrpName', 'Support'), ('Wplanz', '5')], listed='Support')
            groups = records(SEED, b.db).get('acdgroup', [])
            check([(g['name'], g['positions']) for g in groups] == [('Support', '5')],
                  'the group has its new name and holding positions (%s)' % groups)

        # Pia's number joins the group as agent and supervisor, through the agents' Add form.
        gid = groups[0]['id'] if groups else '0'
        open_in_base(session, url, '/acd/agents/view.html?AcdGrpId=%s' % gid, 'acd')
        no_errors(session, 'agent list')
        session.click(session.find("input[name='ButtonCreate']"))
        check(wait_for(session, 'FrameBase', "input[name='acdagrnr']"), 'Add opens the agent form')
        choose(session, 'acdagrol0', 'Agent, Supervisor')
        submit(session, 'Add agent', [('acdagrnr', '202')])
        found = agents(b.db)
        check([(a['number'], a['groups']) for a in found] == [('202', '%s:3:0:1' % gid)],
              'the agent is stored in the group with both roles (%s)' % found)

        # Her agent form from the list: she is switched out of the group.
        change = session.script("var a = Array.from(document.links).find(l => l.href.indexOf('agents/change.html') >= 0);"
                                "return a ? a.href : '';")
        check(bool(change), 'the agent list links the agent to her form')
        if change:
            open_in_base(session, url, change[change.index('/acd/'):], 'acd')
            no_errors(session, 'agent form')
            session.click(session.find("input[name='acdagst0']"))
            submit(session, 'Change agent')
            found = agents(b.db)
            check([a['groups'] for a in found] == ['%s:3:1:1' % gid], 'the agent is switched out (%s)' % found)

        # The agents' delete list: she is marked and removed from the group.
        open_in_base(session, url, '/acd/agents/delete.html?AcdGrpId=%s' % gid, 'acd')
        no_errors(session, 'agent delete list')
        session.script("Array.from(document.querySelectorAll(\"input[type='checkbox']\")).forEach(c => c.checked = true);")
        submit(session, 'Remove agent')
        check(agents(b.db) == [], 'the agent is removed (%s)' % agents(b.db))

        # The delete list: the group is marked and deleted.
        open_in_base(session, url, '/acd/groups/delete.html', 'acd')
        no_errors(session, 'group delete list')
        session.script("Array.from(document.querySelectorAll(\"input[type='checkbox']\")).forEach(c => c.checked = true);")
        submit(session, 'Delete group')
        check(records(SEED, b.db).get('acdgroup', []) == [], 'the group is deleted')
        check('Support' not in body_text(session), 'the list no longer shows the group')
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
