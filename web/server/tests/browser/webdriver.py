"""A small W3C WebDriver client over the standard library: JSON over HTTP to chromedriver."""
import base64
import json
import urllib.error
import urllib.request

ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'
# A machine running several test runs at once can take over 30 s to start the browser's first
# renderer: that one load (harness.Browser opens a page of its own before the test) has a generous
# bound. A product page loads in well under a second, but the first one, a frameset, took 23 s with
# thirteen browser tests at once: one that has not loaded in 40 s fails. Each call to the driver may
# last a little longer than a page load.
FIRST_PAGE_LOAD_MS = 120000
PAGE_LOAD_MS = 40000
CALL_TIMEOUT_S = 150


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, driver_url, capabilities):
        self.base = driver_url.rstrip('/')
        value = self._call('POST', '/session', {'capabilities': capabilities})
        self.id = value['sessionId']
        self.path = '/session/' + self.id

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=CALL_TIMEOUT_S) as response:
                answer = json.loads(response.read() or b'{}')
        except urllib.error.HTTPError as error:
            answer = json.loads(error.read() or b'{}')
            value = answer.get('value', {})
            raise WebDriverError('%s %s: %s: %s' % (method, path, value.get('error'), value.get('message', '')[:300]))
        return answer.get('value')

    def call(self, method, path='', body=None):
        return self._call(method, self.path + path, body)

    def implicit_wait(self, ms, page_load_ms=PAGE_LOAD_MS):
        self.call('POST', '/timeouts', {'implicit': ms, 'pageLoad': page_load_ms, 'script': 10000})

    def go(self, url):
        try:
            self.call('POST', '/url', {'url': url})
        except WebDriverError as error:
            if 'timeout' not in str(error):
                raise
            raise WebDriverError('%s did not load within the page-load bound (%s)' % (url, str(error)[:200]))

    def find(self, css):
        return self.call('POST', '/element', {'using': 'css selector', 'value': css})[ELEMENT]

    def find_xpath(self, xpath):
        return self.call('POST', '/element', {'using': 'xpath', 'value': xpath})[ELEMENT]

    def type(self, element, text):
        self.call('POST', '/element/%s/value' % element, {'text': text})

    def clear(self, element):
        self.call('POST', '/element/%s/clear' % element, {})

    def click(self, element):
        self.call('POST', '/element/%s/click' % element, {})

    def frame(self, name=None):
        """Switches to the top document (None) or to the frame named `name` of the current one."""
        target = None if name is None else {ELEMENT: self.find("frame[name='%s'],iframe[name='%s']" % (name, name))}
        self.call('POST', '/frame', {'id': target})

    def script(self, source, *args):
        return self.call('POST', '/execute/sync', {'script': source, 'args': list(args)})

    def screenshot(self):
        return base64.b64decode(self.call('GET', '/screenshot'))

    def browser_log(self):
        """The browser's console and script-error entries since the last call."""
        return self.call('POST', '/se/log', {'type': 'browser'}) or []

    def alert_text(self):
        """The text of the alert the page shows, or None when it shows none."""
        try:
            return self.call('GET', '/alert/text')
        except WebDriverError as error:
            if 'no such alert' in str(error):
                return None
            raise

    def accept_alert(self):
        self.call('POST', '/alert/accept', {})

    def delete_cookies(self):
        self.call('DELETE', '/cookie')

    def close(self):
        try:
            self.call('DELETE')
        except (WebDriverError, OSError):
            pass
