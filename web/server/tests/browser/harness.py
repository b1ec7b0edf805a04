"""Shared set-up of the browser tests: a database with a bootstrapped administrator, the web
configurator on a free port, chromedriver with headless Chromium, and the ok/FAIL reporting.
A test that cannot run here exits 77 (skipped).

A step that finds the product broken (the server ended, the browser got no answer, the server
answered an error, a page that did not open within its bound, a browser call that failed) ends the
test at once with a FAIL saying so, instead of every later step waiting out its own bound."""
import http.server
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback

import webdriver

SKIP = 77
failures = []
# How long a step waits for what the product shows next, as long as a page load may take
# (webdriver.PAGE_LOAD_MS): a page answers in well under a second, on a loaded machine in seconds.
WAIT_S = 40
STOP_S = 10  # for the server to end after its close event (it takes milliseconds)
_server = None  # the running server's process, watched by the steps


class Stop(Exception):
    """A step found the product broken: nothing after it can pass. Browser ends the test."""


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def require(condition, what):
    """check(), and a failure ends the test: what follows stands on it."""
    check(condition, what)
    if not condition:
        raise Stop(what)


def server_gone():
    """How the server ended ('' while it runs)."""
    code = _server.poll() if _server else None
    if code is None:
        return ''
    return 'the server ended ' + ('by signal %d' % -code if code < 0 else 'with exit status %d' % code)


def fault(session):
    """What is wrong with the server or the document of the current frame ('' when nothing): the
    server ended, the browser shows its own error page (no answer), or the server answered an
    error status."""
    gone = server_gone()
    if gone:
        return gone
    try:
        href, status, text = session.script(
            "var n = performance.getEntriesByType('navigation')[0];"
            "return [location.href, n ? n.responseStatus || 0 : 0,"
            " document.body ? document.body.innerText.slice(0, 200) : ''];")
    except (webdriver.WebDriverError, OSError):
        return ''
    text = ' '.join(text.split())
    if href.startswith('chrome-error:'):
        return 'the browser got no answer: %s' % text
    if status >= 500 or (status >= 400 and '/login.html' in href):
        return 'the server answered %d for %s: %s' % (status, href, text)
    return ''


def halt_on_fault(session, what):
    """Ends the test when fault() finds something, saying what step met it."""
    found = fault(session)
    if found:
        require(False, '%s: %s' % (what, found))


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


class _FirstPage(http.server.BaseHTTPRequestHandler):
    """The page the browser opens first, on the same host as the server but not from it."""

    def do_GET(self):
        body = b'<html><body>ready</body></html>'
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def open_first_page(session):
    """Opens a page of no product state with the generous bound: the browser starts its renderer
    for the server's host, which a loaded machine may take long for. A server that answers
    nothing does not hold this up."""
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), _FirstPage)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        session.implicit_wait(10000, webdriver.FIRST_PAGE_LOAD_MS)
        session.go('http://127.0.0.1:%d/' % server.server_address[1])
        session.implicit_wait(10000)
    except webdriver.WebDriverError as error:
        require(False, 'the browser opens a first page: %s' % error)
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def wait_for(session, frame, selector, seconds=WAIT_S):
    """Whether `selector` shows up in `frame` of the top page within `seconds` (the frameset may
    still be loading when the first look-ups run); an error answered there ends the test."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            session.frame(frame)
            session.find(selector)
            return True
        except webdriver.WebDriverError:
            halt_on_fault(session, 'waiting for %s in %s' % (selector, frame))
    return False


def wait_for_script(session, frame, expression, seconds=WAIT_S):
    """Whether `expression` is true in `frame` of the top page within `seconds` (a frame's
    scripts may still be loading after its first elements show); an error answered there ends
    the test."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            session.frame(frame)
            if session.script('return !!(%s);' % expression):
                return True
        except webdriver.WebDriverError:
            pass
        halt_on_fault(session, 'waiting for %s in %s' % (expression, frame))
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
    halt_on_fault(session, 'the login form')
    session.type(session.find("input[name='user']"), user)
    session.type(session.find("input[name='password']"), password)
    session.script("window.__old = true;")
    session.click(session.find("input[name='ButtonOK']"))
    # The answer is the summary (in the frame set's base frame) or the login form again, at the
    # top or in the base frame; a refused login is known as soon as the form is back.
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            if not session.script("return window.__old === undefined && document.readyState == 'complete';"):
                halt_on_fault(session, 'the login of %s' % user)
                continue
            halt_on_fault(session, 'the login of %s' % user)
            if session.script("return !!document.querySelector(\"input[name='password']\");"):
                return False
            session.frame('FrameBase')
            if session.script("return !!document.querySelector(\"img[name^='ImageConfig']\");"):
                return True
            if session.script("return !!document.querySelector(\"input[name='password']\");"):
                return False
            halt_on_fault(session, 'the summary after the login of %s' % user)
        except webdriver.WebDriverError:
            halt_on_fault(session, 'the login of %s' % user)
    return False


def open_in_base(session, url, path, frameset='um'):
    """Opens `path` in the working frame of a frameset (user management unless named; the pages'
    scripts use its top bar and tree), and switches to that frame."""
    session.frame(None)
    session.go(url + frameset)
    session.frame('FrameBase')
    session.script("location.href = arguments[0];", path)
    wait_gone = time.monotonic() + WAIT_S
    while time.monotonic() < wait_gone:
        session.frame(None)
        try:
            session.frame('FrameBase')
            if session.script("return location.pathname + location.search;").startswith(path.split('#')[0]) and \
                    session.script("return document.readyState;") == 'complete':
                halt_on_fault(session, 'opening ' + path)
                return
        except webdriver.WebDriverError:
            pass
        halt_on_fault(session, 'opening ' + path)
    require(False, '%s did not open within %d s' % (path, WAIT_S))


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
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        try:
            session.frame(None)
            if frame:
                session.frame(frame)
            if session.script("return window.__old === undefined && document.readyState == 'complete';"):
                halt_on_fault(session, 'the page after the click')
                return True
        except webdriver.WebDriverError:
            pass
        halt_on_fault(session, 'the page after the click')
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
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        text = session.alert_text()
        if text is not None:
            session.accept_alert()
            return text
        try:
            session.frame(None)
            session.frame('FrameBase')
            if session.script("return window.__old === undefined && document.readyState == 'complete';"):
                halt_on_fault(session, 'the page after ' + button)
                return session.alert_text()
        except webdriver.WebDriverError:
            pass
        halt_on_fault(session, 'the page after ' + button)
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
        except Stop:
            self.__exit__(None, None, None)
            print('%d failed' % len(failures), flush=True)
            sys.exit(1)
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
        global _server
        _server = self.server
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
        open_first_page(self.session)

    def __exit__(self, kind, error, trace):
        # A step that found the product broken has said so; a browser call that failed says
        # where, and what the server and the page were then. The test's count follows.
        handled = False
        if kind is Stop:
            handled = True
        elif kind is not None and issubclass(kind, (webdriver.WebDriverError, OSError)):
            frames = [f for f in traceback.extract_tb(trace) if f.filename != webdriver.__file__]
            steps = [f for f in frames if f.filename != __file__][-1:] + [f for f in frames[-1:] if f.filename == __file__]
            where = ''.join('%s:%d (%s): ' % (os.path.basename(f.filename), f.lineno, f.name) for f in steps)
            # A page still loading would hold a look at it up for another page load.
            found = server_gone() if 'timeout' in str(error) or not self.session else fault(self.session)
            check(False, '%s%s%s' % (where, str(error)[:300].strip(), '; ' + found if found else ''))
            handled = True
        if self.session:
            self.session.close()
        if self.chrome:
            self.chrome.terminate()
            self.chrome.wait(timeout=30)
        if self.server:
            gone = server_gone()
            if gone:
                check(False, gone + ' during the test')
            else:
                try:
                    # Without a reader (a server ending meanwhile) the stop is not waited for.
                    fd = os.open(os.path.join(self.scratch, 'stop'), os.O_WRONLY | os.O_NONBLOCK)
                    os.write(fd, b'x')
                    os.close(fd)
                    self.server.wait(timeout=STOP_S)
                except subprocess.TimeoutExpired:
                    check(False, 'the server did not stop within %d s of its close event' % STOP_S)
                    self.server.kill()
                    self.server.wait()
                except OSError:
                    self.server.kill()
                    self.server.wait()
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)
        return handled
