"""What the server's checks read from its pipes."""
import os
import select
import time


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
