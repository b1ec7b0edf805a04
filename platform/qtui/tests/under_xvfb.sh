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
# replaces or removes the socket file under it; so is /var/lib/xkb, where the server writes its
# compiled keymap under the display's number (server-N.xkm, refused when it is there already).
# -noreset keeps the server as it is when its last client goes: the reset then closes a client
# connecting meanwhile. While the program runs, the server is asked for its set-up every few
# seconds: a server that has ended or gives no answer within 20 s ends the program with words, as
# does the program's own bound. A signal goes only to a process of this script's that has not
# ended: the number of one that ended is soon another program's (or a thread's).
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
  # Installed with the X server; without it the keymap goes to /tmp, which is not shared here.
  [ ! -d /var/lib/xkb ] || mount -t tmpfs -o mode=0755 tmpfs /var/lib/xkb
  unset UNDER_XVFB_NAMESPACE
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/under-xvfb.XXXXXX")
xvfb_pid= test_pid= watch_pid= xvfb_start= test_start= watch_start=
# started_at <pid>: when the process began (field 22 of its stat), nothing once it has gone.
started_at() {
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  set -- ${stat##*) }
  echo "${20}"
}
# signal <signal> <pid> <its start> [group]: sends the signal to the process (to its process
# group with "group") while it is still the one started then, ended but not yet collected
# included; a number whose process has been collected is left alone.
signal() {
  [ -n "$2" ] && [ -n "$3" ] && [ "$(started_at "$2")" = "$3" ] || return 0
  if [ "${4:-}" = group ]; then kill "-$1" "-$2" 2>/dev/null || true; else kill "-$1" "$2" 2>/dev/null || true; fi
}
# The test program runs in a process group of its own, ended with everything it started; a
# stopped server is continued so that it takes its end.
finish() {
  signal TERM "$watch_pid" "$watch_start"
  signal TERM "$test_pid" "$test_start" group
  signal TERM "$xvfb_pid" "$xvfb_start"
  signal CONT "$xvfb_pid" "$xvfb_start"
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$work/display"
Xvfb -displayfd 5 -noreset -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
xvfb_start=$(started_at "$xvfb_pid")
display=$(timeout 20 head -n 1 "$work/display") || true
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "under_xvfb.sh: Xvfb named no display within 20 s"; exit 1; }
python3 "$here/x_answers.py" ":$display" 20 ||
  { cat "$work/xvfb.log"; echo "under_xvfb.sh: the X server on :$display did not serve"; exit 1; }
export DISPLAY=":$display" QTUI_TEST_PLATFORM=xcb UNDER_XVFB_SERVER_PID="$xvfb_pid"
unset QT_QPA_PLATFORM
setsid "$@" &
test_pid=$!
test_start=$(started_at "$test_pid")
# The watch: ends the program (and says why) when the server stops serving or the bound is spent.
(
  bound=${UNDER_XVFB_BOUND:-600}
  start=$(date +%s)
  # An ended server not yet reaped is a zombie.
  ended() { [ "$(started_at "$xvfb_pid")" != "$xvfb_start" ] || grep -q '^[0-9]* (.*) Z' "/proc/$xvfb_pid/stat" 2>/dev/null; }
  while [ "$(started_at "$test_pid")" = "$test_start" ]; do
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
    signal TERM "$test_pid" "$test_start" group
    timeout 5 tail --pid="$test_pid" -f /dev/null 2>/dev/null || signal KILL "$test_pid" "$test_start" group
    exit 0
  done
) &
watch_pid=$!
watch_start=$(started_at "$watch_pid")
status=0
wait "$test_pid" || status=$?
test_pid=
signal TERM "$watch_pid" "$watch_start"
wait "$watch_pid" 2>/dev/null || true
watch_pid=
exit "$status"
