"""Shared set-up of the browser tests: a database with a bootstrapped administrator, the web
configurator on a free port, chromedriver with headless Chromium, and the ok/FAIL reporting.
A test that cannot run here exits 77 (skipped)."""
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import webdriver

SKIP = 77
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


def wait_for(session, frame, selector, seconds=60):
    """Whether `selector` shows up in `frame` of the top page within `seconds` (the frameset may
    still be loading when the first look-ups run)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            session.frame(frame)
            session.find(selector)
            return True
        except webdriver.WebDriverError:
            pass
    return False


def wait_for_script(session, frame, expression, seconds=60):
    """Whether `expression` is true in `frame` of the top page within `seconds` (a frame's
    scripts may still be loading after its first elements show)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            session.frame(frame)
            if session.script('return !!(%s);' % expression):
                return True
        except webdriver.WebDriverError:
            pass
    return False


def script_errors(session):
    """The script errors the browser reported since the last look (a page whose script fails, or
    is printed as text instead of run, shows up here or in the next step)."""
    return [e.get('message', '') for e in session.browser_log() if e.get('level') == 'SEVERE'
            and 'favicon.ico' not in e.get('message', '')]


def login(session, url, user, password):
    """Logs in through the login form (also in a browser that holds a session); whether the
    summary followed."""
    session.frame(None)
    session.go(url + 'login.html')
    session.type(session.find("input[name='user']"), user)
    session.type(session.find("input[name='password']"), password)
    session.script("window.__old = true;")
    session.click(session.find("input[name='ButtonOK']"))
    # The answer is the summary (in the frame set's base frame) or the login form again, at the
    # top or in the base frame; a refused login is known as soon as the form is back.
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            if not session.script("return window.__old === undefined && document.readyState == 'complete';"):
                continue
            if session.script("return !!document.querySelector(\"input[name='password']\");"):
                return False
            session.frame('FrameBase')
            if session.script("return !!document.querySelector(\"img[name^='ImageConfig']\");"):
                return True
            if session.script("return !!document.querySelector(\"input[name='password']\");"):
                return False
        except webdriver.WebDriverError:
            pass
    return False


def open_in_base(session, url, path, frameset='um'):
    """Opens `path` in the working frame of a frameset (user management unless named; the pages'
    scripts use its top bar and tree), and switches to that frame."""
    session.frame(None)
    session.go(url + frameset)
    session.frame('FrameBase')
    session.script("location.href = arguments[0];", path)
    wait_gone = time.monotonic() + 30
    while time.monotonic() < wait_gone:
        session.frame(None)
        try:
            session.frame('FrameBase')
            if session.script("return location.pathname + location.search;").startswith(path.split('#')[0]) and \
                    session.script("return document.readyState;") == 'complete':
                return
        except webdriver.WebDriverError:
            pass
    raise webdriver.WebDriverError('%s did not open' % path)


# Forms filled and sent as a person would, in the working frame.

def no_errors(session, what):
    errors = script_errors(session)
    check(not errors, what + ': no script errors' + ('' if not errors else ' (%s)' % errors[0][:200]))


def body_text(session):
    return session.script("return document.body ? document.body.innerText : '';")


def fill(session, name, text):
    field = session.find("input[name='%s']" % name)
    session.clear(field)
    session.type(field, text)


def choose(session, name, text):
    """Picks the option shown as `text` in the form's selection `name`."""
    session.script("var s = document.FormChange[arguments[0]];"
                   "for (var i = 0; i < s.options.length; ++i) if (s.options[i].text == arguments[1]) s.selectedIndex = i;",
                   name, text)


def accept_and_wait(session, button='ButtonAccept'):
    """Submits the working frame's form and waits for the next page in that frame."""
    return click_and_wait(session, session.find("input[name='%s']" % button))


def click_and_wait(session, element, frame='FrameBase'):
    """Clicks `element` of the working frame and waits for the next page in that frame (`frame`
    of the top page; None: the top page itself)."""
    session.script("window.__old = true;")
    session.click(element)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            if frame:
                session.frame(frame)
            if session.script("return window.__old === undefined && document.readyState == 'complete';"):
                return True
        except webdriver.WebDriverError:
            pass
    return False


def submit(session, what, texts=(), choices=(), listed=None, button='ButtonAccept'):
    """Fills the working frame's form as a person would, sends it and checks the next page."""
    for name, value in texts:
        fill(session, name, value)
    for name, value in choices:
        choose(session, name, value)
    check(accept_and_wait(session, button), what + ': the form is accepted')
    no_errors(session, what)
    if listed:
        check(listed in body_text(session), what + ': %s is listed' % listed)


def submit_for_alert(session, texts=(), choices=(), button='ButtonAccept'):
    """Fills and sends the working frame's form (in a browser made with `alerts=True`) and
    answers the text of the alert that follows, accepted as a person would, or None when the next
    page came without one."""
    for name, value in texts:
        fill(session, name, value)
    for name, value in choices:
        choose(session, name, value)
    session.script("window.__old = true;")
    session.click(session.find("input[name='%s']" % button))
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        text = session.alert_text()
        if text is not None:
            session.accept_alert()
            return text
        try:
            session.frame(None)
            session.frame('FrameBase')
            if session.script("return window.__old === undefined && document.readyState == 'complete';"):
                return session.alert_text()
        except webdriver.WebDriverError:
            pass
    return None


def records(seed, db, *extra):
    """The records the seeding program prints for the database: {kind: [{field: value}]}."""
    done = subprocess.run([seed, db, 'show'] + [str(e) for e in extra], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, 'the database is read back' + (': ' + done.stderr.strip() if done.returncode else ''))
    out = {}
    for line in done.stdout.splitlines():
        kind, *fields = line.split('|')
        out.setdefault(kind, []).append(dict(f.split('=', 1) for f in fields))
    return out


class Browser:
    """`with Browser(zuzo, web_root, password) as b:` gives `b.url`, `b.session` and
    `b.bootstrap` (the bootstrap's completed process); everything is stopped on the way out.
    `prepare(db_folder)`, when given, runs after the bootstrap and before the server starts; its
    answer is kept as `b.prepared`; the database folder is `b.db`. With `alerts=True` a page's
    alert stays open until the test reads it (`submit_for_alert`)."""

    def __init__(self, zuzo, web_root, password, prefix, prepare=None, alerts=False):
        self.zuzo, self.web_root, self.password, self.prefix = zuzo, web_root, password, prefix
        self.prepare, self.prepared, self.alerts = prepare, None, alerts
        self.server = self.chrome = self.session = None
        self.scratch = None

    def __enter__(self):
        browser = shutil.which('chromium') or shutil.which('chromium-browser')
        driver = shutil.which('chromedriver')
        if not browser or not driver:
            skip('chromium and chromium-driver are not installed (scripts/test installs them)')
        self.scratch = tempfile.mkdtemp(prefix=self.prefix)
        try:
            self._start(browser, driver)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self, browser, driver):
        db = self.db = os.path.join(self.scratch, 'db')
        env = dict(os.environ, ZUZO_ADMIN_PASSWORD=self.password)
        self.bootstrap = subprocess.run([self.zuzo, '/dbpath:' + db, '/bootstrap:admin'], env=env,
                                        capture_output=True, timeout=120)
        if self.prepare:
            self.prepared = self.prepare(db)
        fifo = os.path.join(self.scratch, 'stop')
        os.mkfifo(fifo)
        self.server = subprocess.Popen([self.zuzo, '/dbpath:' + db, '/port:0', '/webroot:' + self.web_root,
                                        '/closeevent:' + fifo], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = read_line(self.server.stdout, 60, 'http://')
        self.url = line[line.find('http://'):].split()[0] if line else ''
        check(self.url.startswith('http://127.0.0.1:'), 'server prints its URL')
        if not self.url:
            sys.exit(1)
        port = free_port()
        # Chromium's temporary, configuration and cache folders (its single-instance socket's, its
        # crash reports) go below the scratch folder, removed at the end whether or not Chromium
        # had time to remove them itself; the user's own stay as they were.
        env = dict(os.environ, TMPDIR=self.scratch, XDG_CONFIG_HOME=os.path.join(self.scratch, 'config'),
                   XDG_CACHE_HOME=os.path.join(self.scratch, 'cache'))
        self.chrome = subprocess.Popen([driver, '--port=%d' % port], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       env=env)
        if not read_line(self.chrome.stdout, 30, 'started successfully'):
            skip('chromedriver did not start')
        options = {'binary': browser,
                   'args': ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                            '--window-size=1280,900', '--user-data-dir=' + os.path.join(self.scratch, 'chrome')]}
        capabilities = {'browserName': 'chrome', 'goog:chromeOptions': options,
                        'goog:loggingPrefs': {'browser': 'ALL'}}
        if self.alerts:
            capabilities['unhandledPromptBehavior'] = 'ignore'
        try:
            self.session = webdriver.Session('http://127.0.0.1:%d' % port, {'alwaysMatch': capabilities})
        except (webdriver.WebDriverError, OSError) as error:
            skip('the browser cannot start here: %s' % error)
        self.session.implicit_wait(10000)

    def __exit__(self, *exc):
        if self.session:
            self.session.close()
        if self.chrome:
            self.chrome.terminate()
            self.chrome.wait(timeout=30)
        if self.server:
            code = self.server.poll()
            if code is not None:
                check(False, 'the server ended during the test ' +
                      ('by signal %d' % -code if code < 0 else 'with exit status %d' % code))
            else:
                try:
                    # Without a reader (a server ending meanwhile) the stop is not waited for.
                    fd = os.open(os.path.join(self.scratch, 'stop'), os.O_WRONLY | os.O_NONBLOCK)
                    os.write(fd, b'x')
                    os.close(fd)
                    self.server.wait(timeout=30)
                except (OSError, subprocess.TimeoutExpired):
                    self.server.kill()
                    self.server.wait()
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)
        return False
