#!/bin/sh
# The desktop under a real X server, as a person with a keyboard meets it: scripts/run desktop's
# set-up in fresh folders, the window on Xvfb in German, driven by xdotool. The offline system is
# renamed with F2 (the catalogue's file has the new name), opened with Enter, its general data's
# sheet opened with Enter; a field of its second tab is changed and OK pressed; a second run of
# the program then reads the change back from the system's database. A backup named on the
# command line of a shell that names no registrations shows its wizard. Skipped (77) without Xvfb
# or xdotool. Every wait is for a window or a file's change, bounded.
#   xvfb_desktop_test.sh <source dir> <build dir> <work dir>
set -eu
src=$1 build=$2 work=$3
tests=$(dirname "$0")
. "$tests/screenshot_env.sh"
on_xvfb "$0" "$@"
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"
display=$DISPLAY
offscreen_world "$work" "$build/lib" "$work/pictures"
export DISPLAY="$display"
bash -c '. "$1/scripts/desktop-setup.sh" && desktop_setup "$2"' setup "$src" "$build" >"$work/setup.log" 2>&1 ||
  { cat "$work/setup.log"; exit 1; }
export OSTIVA_DATA_DIR="$XDG_DATA_HOME/Halbrick/Tessavo/desktop"
store="$XDG_DATA_HOME/Halbrick/Tessavo/ZLT/systems.xml"

app_pid=
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
}
trap finish EXIT
fail() {
  echo "$1"
  echo "--- zltbrowser:"; cat "$work/app.log" 2>/dev/null || true
  exit 1
}

unset QT_QPA_PLATFORM

# gone <title pattern>: waits until no window with that title shows.
gone() {
  timeout 20 sh -c 'while xdotool search --onlyvisible --name "$0" >/dev/null 2>&1; do :; done' "$1" ||
    fail "the window \"$1\" stayed"
}
# stored <file> <text>: waits until the file holds the text.
stored() {
  timeout 20 sh -c 'tail -n +1 -F "$0" 2>/dev/null | grep -q -m 1 -F "$1"' "$1" "$2" || fail "$2 is not in $1"
}

# As scripts/run desktop starts it where a display exists.
LANG=de_DE.UTF-8 "$build/bin/zltbrowser" --root "$root" >"$work/app.log" 2>&1 &
app_pid=$!
window "^Meine TK-Anlagen$"
# The list has the keys: Space selects its row, F2 opens the row's editor.
xdotool key space F2
xdotool key ctrl+a
xdotool type "Zentrale"
xdotool key Return
stored "$store" "<name>Zentrale</name>"

# Enter opens the system; typing its first letters finds the general data, Enter opens them and
# Enter on their first row its sheet.
xdotool key Return
window "^Meine TK-Anlagen - Zentrale$"
xdotool type "Allg"
xdotool key Return
window "Allgemeine Daten$"
xdotool key space Return
window "^Eigenschaften der"
# The second tab, Kunde, and its field Name (Alt+N).
xdotool key ctrl+Tab
xdotool key alt+n
xdotool key ctrl+a
xdotool type "Kunde am Xvfb"
xdotool key Return
gone "^Eigenschaften der"

# A second program reads the system's general data from its database.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
QT_QPA_PLATFORM=offscreen LANG=de_DE.UTF-8 timeout 30 "$build/bin/zltbrowser" --root "$root" --open Zentrale \
  --open "Allgemeine Daten" --screenshot "$work/general.png" >"$work/read.log" 2>&1 || { cat "$work/read.log"; fail "the read-back run failed"; }
check "$work/general.png.json" '"Kunde am Xvfb"'

# A backup file named on the command line, from a shell whose environment names no registrations:
# the user's (scripts/run desktop's) are read, and the backup's wizard shows in the window of the
# backup; Escape cancels the wizard and the file stays as it was.
backup="$work/Sicherung.qyb"
zip_file "$backup" backup.ini "[neutral]
date=1700000000
label=Montag
comment=Wochensicherung"
before=$(md5sum <"$backup")
(unset OSTIVA_DATA_DIR OSTIVA_MODULE_DIR && LANG=de_DE.UTF-8 exec "$build/bin/zltbrowser" "$backup") >"$work/app.log" 2>&1 &
app_pid=$!
# (xdotool's pattern does not take the title's first letter, an umlaut.)
window "ffnen$"
xdotool key Escape
gone "ffnen$"
window "^Sicherung.qyb$"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with the wizard"
[ "$(md5sum <"$backup")" = "$before" ] || fail "the cancelled wizard changed the backup"
echo "desktop under Xvfb: ok"
