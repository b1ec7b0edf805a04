"""What the tests of the scripts and programs share: the checks' tally (check() says each case,
finish() ends the script with its status), the paths a run leaves below a folder, and a bounded
read of a program's output."""
import os
import queue
import sys
import threading
import time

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


def lines_until(process, words, seconds):
    """Reads `process`'s output (text, a pipe) line by line until a line holds `words`, the output
    ends, or `seconds` pass. Returns (how, lines): how is 'seen', 'ended' or 'late'; when late,
    the process is killed, so that a program that neither serves nor ends fails in seconds."""
    lines, got = [], queue.Queue()

    def read():  # goes on draining the output after the words, while the caller ends the process
        try:
            for line in process.stdout:
                got.put(line)
        except (OSError, ValueError):
            pass
        got.put(None)

    threading.Thread(target=read, daemon=True).start()
    end = time.monotonic() + seconds
    while True:
        try:
            line = got.get(timeout=max(0.0, end - time.monotonic()))
        except queue.Empty:
            process.kill()
            return 'late', lines
        if line is None:
            return 'ended', lines
        lines.append(line)
        if words is not None and words in line:
            return 'seen', lines
