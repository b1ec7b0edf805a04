#!/usr/bin/env python3
"""The configurator's languages in a real browser: the login form is German; the administrator
(English) switches his own language to German through his user form, logs in again and sees the
portal, the top bar, the user list and the QoS pages in German; then the same for French. The
top bar's Help links open, before the login and after it, a page in the same language saying
that no help is installed.

usage: language_browser.py <zuzo15> <web root>
Exits 77 (skipped) when Chromium or its driver is missing or cannot start here.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Browser, check, click_and_wait, failures, wait_for, wait_for_script  # noqa: E402

ZUZO, WEB_ROOT = sys.argv[1:3]
PASSWORD = 'Sprache-fr4nce'

# What each language shows: the summary's welcome, the top bar's logout, the user list's title
# and the user form's language label.
SHOWN = {
    1: ('Willkommen bei Ihrem Kommunikationssystem', 'Abmelden', 'Benutzer', 'Sprache'),
    2: ('Welcome to your communication system', 'Logout', 'Users', 'Language'),
    3: ('Bienvenue sur votre système de communication', 'Déconnexion', 'Utilisateurs', 'Langue'),
}
# The QoS welcome page's heading, and the connection-management page's heading and first entry.
QOS = {
    1: ('Willkommen im Konfigurator Dienstgüte', 'Verbindungsverwaltung', 'VoIP-Verbindungen'),
    2: ('Welcome to the Configurator Quality of Service', 'Connection Management', 'VoIP Links'),
    3: ('Bienvenue dans le configurateur Qualité de service', 'Gestion des communications', 'Connexions VoIP'),
}


# The page the Help and Help index links open while no help is installed.
NO_HELP = {1: 'Keine Hilfe installiert', 2: 'No help installed', 3: 'Aucune aide installée'}


def text(session):
    return session.script('return document.body.innerText;')


def help_speaks(session, url, language, when):
    """Clicks the top bar's Help index and Help links (the windows they open noted, not opened)
    and loads each address they open: a page in `language` saying no help is installed."""
    session.frame(None)
    session.frame('FrameTop')
    session.script("window.opened = []; window.open = function(u) { window.opened.push(u); return window; };")
    for function in ('FunctionHelpIndex', 'FunctionHelp'):
        session.click(session.find("a[href='javascript:%s()']" % function))
    # A link's script runs after its click has been answered: both are waited for.
    wait_for_script(session, 'FrameTop', 'window.opened && window.opened.length >= 2')
    opened = session.script('return window.opened;') or []
    check(len(opened) == 2, '%s: both help links open a window (%s)' % (when, opened))
    for address in opened:
        session.frame(None)
        session.go(url + address.lstrip('/'))
        shown = text(session)
        check(NO_HELP[language] in shown and 'Cannot open URL' not in shown,
              '%s: %s says in language %d that no help is installed (%s)' % (when, address, language, shown[:200]))


def log_in(session, url):
    """Logs in on the start page's form (a new session); whether the summary came up."""
    session.frame(None)
    session.go(url)
    session.frame('FrameBase')
    session.type(session.find("input[name='user']"), 'admin')
    session.type(session.find("input[name='password']"), PASSWORD)
    session.click(session.find("input[name='ButtonOK']"))
    return wait_for(session, 'FrameBase', "img[name='ImageConfigUM']")


def pages_speak(session, url, language):
    welcome, logout, users, label = SHOWN[language]
    check(welcome in text(session), 'language %d: the summary welcomes in it' % language)
    session.frame(None)
    session.frame('FrameTop')
    check(logout in text(session), 'language %d: the top bar offers "%s"' % (language, logout))
    # Each item of the top bar keeps to one line, also in a narrow window.
    session.call('POST', '/window/rect', {'width': 640, 'height': 900})
    broken = session.script("return Array.from(document.querySelectorAll('a.menubar'))"
                            ".filter(a => a.getClientRects().length != 1).map(a => a.innerText);")
    session.call('POST', '/window/rect', {'width': 1280, 'height': 900})
    check(not broken, 'language %d: no top-bar item wraps (%s)' % (language, broken))
    help_speaks(session, url, language, 'logged in')
    session.frame(None)
    welcome, heading, entry = QOS[language]
    session.go(url + 'qos/welcome.html')
    shown = text(session)
    check(welcome in shown, 'language %d: the QoS welcome reads "%s" (%s)' % (language, welcome, shown[:200]))
    session.go(url + 'qos/bandwidth_mgm_intro.html?Item=0')
    shown = text(session)
    check(heading in shown and entry in shown, 'language %d: the QoS pages read "%s" (%s)' % (language, heading, shown[:200]))
    if language != 2:
        check('Connection Management' not in shown, 'language %d: no English on the QoS pages' % language)
    # A heading starts with a capital in every language but the English of the system's texts.
    session.go(url + 'ivm/boxes/change.html')
    heading = session.script("var h = document.querySelector('.headerbar'); return h ? h.innerText : '';") or ''
    check(language == 2 or heading[:1].isupper(), 'language %d: the new box heading "%s" starts with a capital' % (language, heading))
    session.go(url + 'um/users/view.html')
    check(users in text(session), 'language %d: the user list is titled "%s"' % (language, users))
    own = session.find_xpath("//a[contains(@href, 'users/change.html')]")
    session.click(own)
    session.find("select[name='uilang2']")
    check(label in text(session), 'language %d: the user form labels "%s"' % (language, label))


def choose_language(session, url, code):
    """On the open user form: picks the language `code`, accepts and logs out through the top
    bar (its confirmation answered yes)."""
    session.script("var s = document.getElementsByName('uilang2')[0];"
                   "for (var i = 0; i < s.options.length; ++i)"
                   "  if (s.options[i].value == arguments[0]) s.selectedIndex = i;", str(code))
    # The form's answer comes before the next page is asked for (else it may replace that page).
    check(click_and_wait(session, session.find("input[name='ButtonAccept']"), frame=None),
          'the language %d is accepted' % code)
    session.go(url)
    wait_for_script(session, 'FrameTop', "typeof FunctionLogout === 'function'")
    session.script('window.confirm = function() { return true; }; FunctionLogout();')
    check(wait_for(session, 'FrameBase', "input[name='user']"), 'logged out')


def main():
    with Browser(ZUZO, WEB_ROOT, PASSWORD, 'zuzo-language.') as b:
        session, url = b.session, b.url

        # Without a session the login form is German.
        session.go(url)
        session.frame('FrameBase')
        login = text(session)
        check('Bitte melden Sie sich am System an.' in login, 'the login form asks in German')
        check('Benutzername' in login and 'Passwort' in login, 'the login form labels its fields in German')
        session.type(session.find("input[name='user']"), 'admin')
        session.type(session.find("input[name='password']"), 'wrong')
        # The answer is read once it has come (on a busy machine the old page may still show).
        check(click_and_wait(session, session.find("input[name='ButtonOK']")), 'the wrong password is answered')
        check('Falsche Anmeldedaten. Bitte versuchen Sie es erneut.' in text(session),
              'a wrong password is answered in German')
        # The help before the login is German, as the login form.
        help_speaks(session, url, 1, 'before the login')

        # The administrator starts in English, then takes German, then French.
        check(log_in(session, url), 'logged in')
        pages_speak(session, url, 2)
        for code in (1, 3):
            choose_language(session, url, code)
            check(log_in(session, url), 'logged in again after choosing language %d' % code)
            pages_speak(session, url, code)
    print('%d failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
