#!/bin/sh
# Runs a test program of the drawing host in real X windows: on an Xvfb server of its own (the
# display Xvfb names, so that runs beside each other never share one), with Qt's X11 platform in
# place of the offscreen one. Skipped (77) without Xvfb. XVFB_SCREEN names the screen's size and
# depth (1280x1024x24 unless set).
#   under_xvfb.sh <test program> [its arguments...]
set -eu
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/under-xvfb.XXXXXX")
xvfb_pid=
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
mkfifo "$work/display"
Xvfb -displayfd 5 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=$(timeout 20 head -n 1 "$work/display") || true
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display" QTUI_TEST_PLATFORM=xcb
unset QT_QPA_PLATFORM
"$@"
