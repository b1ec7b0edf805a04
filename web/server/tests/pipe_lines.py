"""What the server's checks share: a line read from its pipes, a whole answer read from its
port, and the checks' tally (check() says each case, verdict() the script's status)."""
import os
import select
import socket
import time

failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def verdict():
    """The script's status: 1, with the count said, when a check failed, else 0."""
    if failures:
        print('%d failed' % len(failures))
        return 1
    return 0


def read_line(stream, seconds):
    """One line from a pipe without its ending, or '' when none comes in time (or the pipe ends)."""
    deadline = time.monotonic() + seconds
    line = b''
    while not line.endswith(b'\n'):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        byte = os.read(stream.fileno(), 1)
        if not byte:
            break
        line += byte
    return line.decode(errors='replace').strip()


def raw(port, data, timeout=30):
    """Sends the bytes to 127.0.0.1:port and reads the answer until the server closes: its head
    (text) and its body (bytes)."""
    with socket.create_connection(('127.0.0.1', port), timeout=timeout) as s:
        s.sendall(data)
        answer = b''
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    head, _, body = answer.partition(b'\r\n\r\n')
    return head.decode(errors='replace'), body
