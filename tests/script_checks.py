"""What the tests of the scripts and programs share: the checks' tally (check() says each case,
finish() ends the script with its status) and the paths a run leaves below a folder."""
import os
import sys

failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def finish(passed=None):
    """Ends the script with status 1, the count said, when a check failed; else says `passed`."""
    if failures:
        print('%d failed' % len(failures))
        sys.exit(1)
    if passed:
        print(passed)


def tree(folder):
    """Every path below folder."""
    found = []
    for top, dirs, files in os.walk(folder):
        found += [os.path.join(top, n) for n in dirs + files]
    return sorted(found)
