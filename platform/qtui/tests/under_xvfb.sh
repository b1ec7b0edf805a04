#!/bin/sh
# Runs a test program of the drawing host in real X windows: on an Xvfb server of its own, with
# Qt's X11 platform in place of the offscreen one. Skipped (77) without Xvfb. XVFB_SCREEN names
# the screen's size and depth (1280x1024x24 unless set); UNDER_XVFB_BOUND the seconds the program
# may take (600 unless set).
#   under_xvfb.sh <test program> [its arguments...]
#
# The display is the test's alone: Xvfb takes the first number whose abstract socket is free
# (-displayfd), and where this runs as root the socket folder /tmp/.X11-unix is a folder of the
# test's own (a mount namespace), so that no other X server (one of another network namespace
# sharing /tmp, or one started on a fixed number, which does not see -displayfd's displays)
# replaces or removes the socket file under it. -noreset keeps the server as it is when its last
# client goes: the reset then closes a client connecting meanwhile. While the program runs, the
# server is asked for its set-up every few seconds: a server that has ended or gives no answer
# within 20 s ends the program with words, as does the program's own bound.
set -eu
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
if [ "${UNDER_XVFB_NAMESPACE:-}" != 1 ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 &&
  unshare -m true 2>/dev/null; then
  UNDER_XVFB_NAMESPACE=1 exec unshare -m sh "$0" "$@"
fi
if [ "${UNDER_XVFB_NAMESPACE:-}" = 1 ]; then
  mkdir -p /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
  unset UNDER_XVFB_NAMESPACE
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/under-xvfb.XXXXXX")
xvfb_pid= test_pid= watch_pid=
# The test program runs in a process group of its own, ended with everything it started; a
# stopped server is continued so that it takes its end.
finish() {
  [ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null || true
  [ -z "$test_pid" ] || kill -TERM "-$test_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; kill -CONT "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$work/display"
Xvfb -displayfd 5 -noreset -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=$(timeout 20 head -n 1 "$work/display") || true
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "under_xvfb.sh: Xvfb named no display within 20 s"; exit 1; }
python3 "$here/x_answers.py" ":$display" 20 ||
  { cat "$work/xvfb.log"; echo "under_xvfb.sh: the X server on :$display did not serve"; exit 1; }
export DISPLAY=":$display" QTUI_TEST_PLATFORM=xcb UNDER_XVFB_SERVER_PID="$xvfb_pid"
unset QT_QPA_PLATFORM
setsid "$@" &
test_pid=$!
# The watch: ends the program (and says why) when the server stops serving or the bound is spent.
(
  bound=${UNDER_XVFB_BOUND:-600}
  start=$(date +%s)
  # An ended server not yet reaped is a zombie.
  ended() { ! kill -0 "$xvfb_pid" 2>/dev/null || grep -q '^[0-9]* (.*) Z' "/proc/$xvfb_pid/stat" 2>/dev/null; }
  while kill -0 "$test_pid" 2>/dev/null; do
    if ended; then
      why="the X server on :$display has ended"
    elif ! said=$(python3 "$here/x_answers.py" ":$display" 20 2>&1); then
      why="the X server on :$display does not serve (${said#x_answers.py: })"
      # One that was ending meanwhile is told as ended.
      timeout 1 tail --pid="$xvfb_pid" -f /dev/null 2>/dev/null || true
      ! ended || why="the X server on :$display has ended"
    elif [ $(($(date +%s) - start)) -ge "$bound" ]; then
      why="$1 did not end within $bound s"
    else
      timeout 3 tail --pid="$test_pid" -f /dev/null 2>/dev/null || true
      continue
    fi
    echo "under_xvfb.sh: $why: the test program is ended" >&2
    kill -TERM "-$test_pid" 2>/dev/null || true
    timeout 5 tail --pid="$test_pid" -f /dev/null 2>/dev/null || kill -KILL "-$test_pid" 2>/dev/null || true
    exit 0
  done
) &
watch_pid=$!
status=0
wait "$test_pid" || status=$?
test_pid=
kill "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
watch_pid=
exit "$status"
