#!/usr/bin/env python3
"""x_answers.py <display> <seconds>: whether the X server of the display answers a client's
connection set-up within the seconds (status 0), as a client library's connect waits for it;
status 1 with words saying what did not happen. The abstract socket is tried first, then the
socket file, as the client libraries do."""
import select
import socket
import struct
import sys
import time

display, bound = sys.argv[1], float(sys.argv[2])
number = display.lstrip(':').split('.')[0]
until = time.monotonic() + bound


def answer(address):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(max(0.1, until - time.monotonic()))
        s.connect(address)
        # Little-endian, protocol 11.0, no authorization.
        s.sendall(struct.pack('<cxHHHHxx', b'l', 11, 0, 0, 0))
        ready, _, _ = select.select([s], [], [], max(0.0, until - time.monotonic()))
        if not ready:
            return 'gave no set-up answer within %g s' % bound
        head = s.recv(8)
        if len(head) < 8:
            return 'closed the connection before its set-up answer'
        return None


why = None
for address in ('\0/tmp/.X11-unix/X' + number, '/tmp/.X11-unix/X' + number):
    try:
        why = answer(address)
        break
    except (ConnectionRefusedError, FileNotFoundError) as e:
        why = 'takes no connection (%s)' % e.strerror
    except (OSError, socket.timeout) as e:
        why = 'failed the connection (%s)' % e
        break
if why:
    print('x_answers.py: the X server of %s %s' % (display, why), file=sys.stderr)
    sys.exit(1)
