#!/bin/sh
# The desktop's own web configurator as a person meets it, under a real X server in German, in a
# network namespace of the test's own (its ports are nobody else's): with another program
# listening on the desktop's first port (8000), opening a link of the offline system's Webseiten
# hands the stand-in browser (FRV_BROWSER) the address of the desktop's own web configurator,
# which answers there; a second desktop of another user's system, started meanwhile, gets a port
# of its own. Then the desktop is ended by SIGTERM, SIGINT and SIGKILL in turn: each time its web
# configurator is gone within 2 s and its port answers nobody. Skipped (77) without root (for the
# namespace), unshare, ip, Xvfb or xdotool; every wait is for a window, a file or a process, bounded.
#   xvfb_webconfig_test.sh <source dir> <build dir> <work dir>
set -eu
src=$1 build=$2 work=$3
tests=$(cd "$(dirname "$0")" && pwd)
if [ "${XVFB_WEBCONFIG_NAMESPACE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for a network namespace of its own"; exit 77; }
  command -v unshare >/dev/null && command -v ip >/dev/null || { echo "skipped: needs unshare and ip"; exit 77; }
  unshare -n true 2>/dev/null || { echo "skipped: no network namespaces here"; exit 77; }
  XVFB_WEBCONFIG_NAMESPACE=1 exec unshare -n sh "$0" "$@"
fi
. "$tests/screenshot_env.sh"
on_xvfb "$0" "$@"
ip link set lo up
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"
display=$DISPLAY
offscreen_world "$work" "$build/lib" "$work/pictures"
export DISPLAY="$display" LANG=de_DE.UTF-8
unset QT_QPA_PLATFORM
x_lsan_suppressions "$work"

pids=
finish() {
  for p in $pids; do kill -KILL "$p" 2>/dev/null || true; done
}
trap finish EXIT
fail() {
  echo "$1"
  echo "--- windows shown:"
  for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
    echo "$(xdotool getwindowpid "$w" 2>/dev/null || echo ?) $(xdotool getwindowname "$w")"
  done
  for log in "$work"/desktop-*.log; do
    [ -e "$log" ] && { echo "--- $log:"; cat "$log"; }
  done
  exit 1
}

# A world of its own for each desktop: its registrations, its catalogue with its one offline
# system, its stand-in browser writing each address it is given to <world>/addresses.
#   world <name>
world() {
  w="$work/$1"
  mkdir -p "$w/config" "$w/data"
  XDG_DATA_HOME="$w/data" XDG_CONFIG_HOME="$w/config" \
    bash -c '. "$1/scripts/desktop-setup.sh" && desktop_setup "$2"' setup "$src" "$build" >"$w/setup.log" 2>&1 ||
    { cat "$w/setup.log"; exit 1; }
  printf '#!/bin/sh\necho "$1" >>"%s/addresses"\n' "$w" >"$w/browser"
  chmod +x "$w/browser"
}
# desktop <name>: that world's desktop started on its catalogue; its pid in $app.
desktop() {
  w="$work/$1"
  XDG_DATA_HOME="$w/data" XDG_CONFIG_HOME="$w/config" OSTIVA_DATA_DIR="$w/data/Halbrick/Tessavo/desktop" \
    FRV_BROWSER="$w/browser" python3 -c '
import os, signal, sys
# A job of a shell script starts with SIGINT ignored: the desktop gets it as a terminal gives it.
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$build/bin/zltbrowser" --root "$root" >"$work/desktop-$1.log" 2>&1 &
  app=$!
  pids="$pids $app"
}
# window_of <pid> <title pattern>: waits (20 s at most) for that program's window with that title
# and gives it the keyboard.
window_of() {
  shown=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$1" --name "$2" | head -n 1) || true
  [ -n "$shown" ] || fail "no window \"$2\" of $1 showed"
  xdotool windowfocus --sync "$shown"
}
# open_user_pages <name>: in that world's desktop ($app), the offline system's Webseiten and their
# first link opened by keys; the address its browser was given in $address.
open_user_pages() {
  window_of "$app" "^Meine TK-Anlagen$"
  xdotool key space Return
  window_of "$app" "^Meine TK-Anlagen - Offline system$"
  xdotool type "Webs"
  xdotool key Return
  window_of "$app" "^Meine TK-Anlagen - Webseiten$"
  # The letters find the link once the folder's list is filled, which the title does not wait
  # for: typed again (at most three times) until an address comes.
  for _try in 1 2 3; do
    xdotool type "Benutzer"
    xdotool key Return
    timeout 10 sh -c 'tail -n +1 -F "$0" 2>/dev/null | grep -q -m 1 http' "$work/$1/addresses" && break
  done
  [ -s "$work/$1/addresses" ] || fail "$1: no address reached the browser"
  address=$(head -n 1 "$work/$1/addresses")
}
# answers <port>: the web configurator's style sheet is served on 127.0.0.1:<port>.
answers() {
  python3 - "$1" <<'PY'
import sys, urllib.request
try:
    with urllib.request.urlopen("http://127.0.0.1:%s/css/halbrick.css" % sys.argv[1], timeout=5) as answer:
        sys.exit(0 if answer.status == 200 else 1)
except Exception:
    sys.exit(1)
PY
}
# ends_within <pid> <seconds>: the process (no child of this shell) ends within that time; an
# ended one its new parent has not collected yet counts as ended (its pidfd is readable).
ends_within() {
  python3 - "$1" "$2" <<'PY'
import os, select, sys
try:
    fd = os.pidfd_open(int(sys.argv[1]))
except ProcessLookupError:
    sys.exit(0)
sys.exit(0 if select.select([fd], [], [], float(sys.argv[2]))[0] else 1)
PY
}
# The web configurator the desktop <pid> started.
server_of() {
  pgrep -P "$1" -x zuzo15 | head -n 1
}

# Another program on the desktop's first port, answering nothing a browser wants.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 8000)); s.listen(8); print("listening", flush=True); time.sleep(600)' \
  >"$work/other.log" 2>&1 &
other=$!
pids="$pids $other"
timeout 10 sh -c 'tail -n +1 -F "$0" 2>/dev/null | grep -q -m 1 listening' "$work/other.log" || true
grep -q listening "$work/other.log" || fail "the other program did not listen on 8000"

world first
world second
for signal in TERM INT KILL; do
  rm -f "$work/first/addresses"
  desktop first
  first_app=$app
  open_user_pages first
  case "$address" in
    http://127.0.0.1:8000/*) fail "SIG$signal: the browser was sent to the other program's port: $address" ;;
    http://127.0.0.1:*/um*) ;;
    *) fail "SIG$signal: not the user pages' address: $address" ;;
  esac
  port=${address#http://127.0.0.1:}
  port=${port%%/*}
  answers "$port" || fail "SIG$signal: nothing answers at $address"
  server=$(server_of "$first_app")
  [ -n "$server" ] || fail "SIG$signal: the desktop started no web configurator"
  if [ "$signal" = TERM ]; then
    # A second desktop, another user's system: a port of its own, its own web configurator.
    desktop second
    second_app=$app
    open_user_pages second
    second_port=${address#http://127.0.0.1:}
    second_port=${second_port%%/*}
    [ "$second_port" != "$port" ] && [ "$second_port" != 8000 ] ||
      fail "the second desktop was sent to port $second_port (the first's is $port)"
    answers "$second_port" || fail "nothing answers the second desktop at $address"
    kill -TERM "$second_app"
    ends_within "$second_app" 20 || fail "the second desktop did not end on SIGTERM"
    wait "$second_app" 2>/dev/null || true
  fi
  kill "-$signal" "$first_app"
  ends_within "$first_app" 20 || fail "SIG$signal did not end the desktop"
  wait "$first_app" 2>/dev/null || true
  ends_within "$server" 2 || fail "SIG$signal: the web configurator outlived its desktop by 2 s"
  ! answers "$port" || fail "SIG$signal: port $port still answers after the desktop ended"
done
echo "the desktop's web configurator under Xvfb: ok"
