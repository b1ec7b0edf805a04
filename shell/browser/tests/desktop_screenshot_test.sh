#!/bin/sh
# The desktop as scripts/run desktop sets it up (scripts/desktop-setup.sh in fresh folders), drawn
# offscreen with --open steps as a user without a display runs it: each run ends by itself within
# its time, with the boxes it met in the picture; a failed step or an error ends it non-zero.
#   desktop_screenshot_test.sh <source dir> <build dir> <screenshot dir> <work dir>
set -eu
src=$1 build=$2 out=$3 work=$4
tests=$(dirname "$0")
. "$tests/screenshot_env.sh"
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"

# setup <major> <minor>: a fresh world with the desktop's registrations and its one offline
# system in that release.
setup() {
  offscreen_world "$work" "$build/lib" "$out"
  bash -c '. "$1/scripts/desktop-setup.sh" && desktop_setup "$2"' setup "$src" "$build" >"$work/setup.log" 2>&1 ||
    { cat "$work/setup.log"; exit 1; }
  export OSTIVA_DATA_DIR="$XDG_DATA_HOME/Halbrick/Tessavo/desktop"
  sed -i "s#<major>6</major><minor>2</minor>#<major>$1</major><minor>$2</minor>#" \
    "$XDG_DATA_HOME/Halbrick/Tessavo/ZLT/systems.xml"
}

# run <expected status> <png> <zltbrowser arguments...>: the run ends within 20 s with that status.
run() {
  want=$1 png=$2
  shift 2
  rm -f "$png" "$png.json"
  status=0
  timeout 20 "$build/bin/zltbrowser" --root "$root" "$@" --screenshot "$png" >"$work/run.log" 2>&1 || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "zltbrowser $* ended with $status, not $want"; cat "$work/run.log"; exit 1
  fi
  test -s "$png"
}

setup 6 2
run 0 "$out/desktop-hardware.png" --open "Offline system" --open Hardware
check "$out/desktop-hardware.png.json" '"title":"My PABX systems - Hardware"' '"rows":[["Frame 1"'
run 1 "$out/desktop-nonsense.png" --open "Offline system" --open Nonsense
check "$out/desktop-nonsense.png.json" '"boxes":[' 'Nonsense'

# Started alone, with no registrations named: the user's catalogue on what scripts/run desktop
# registered; before that has run, the desktop with a box that says what to do.
#   alone <png> [<zltbrowser arguments>...]
alone() {
  png=$1
  shift
  rm -f "$png" "$png.json"
  status=0
  (unset OSTIVA_DATA_DIR OSTIVA_MODULE_DIR && timeout 20 "$build/bin/zltbrowser" --screenshot "$png" "$@") \
    >"$work/run.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "zltbrowser alone $* ended with $status"; cat "$work/run.log"; exit 1
  fi
}
alone "$out/desktop-alone.png"
check "$out/desktop-alone.png.json" '"title":"My PABX systems"' '"Offline system"'
# A backup file named on the command line opens on the same registrations: its wizard.
backup="$work/Sicherung.qyb"
zip_file "$backup" backup.ini "[neutral]
date=1700000000
label=Montag
comment=Wochensicherung"
alone "$out/desktop-backup.png" "$backup"
check "$out/desktop-backup.png.json" '"title":"Sicherung.qyb"' '"kind":"sheet","caption":"Open"' '"Finish","Cancel"'
# A picture is never written over a file that holds something else (the backup, the catalogue,
# a file not named .png): refused in words, status 1, the file as it was and no description
# written beside it.
catalogue="$XDG_DATA_HOME/Halbrick/Tessavo/ZLT/systems.xml"
cp "$backup" "$work/backup.png"
for target in "$backup" "$catalogue" "$work/backup.png" "$work/new-picture.txt"; do
  before=$(cat "$target" 2>/dev/null | md5sum)
  status=0
  timeout 20 "$build/bin/zltbrowser" --root "$root" --screenshot "$target" >"$work/run.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || { echo "--screenshot $target ended with $status, not 1"; cat "$work/run.log"; exit 1; }
  grep -q "nothing was written" "$work/run.log" || { echo "--screenshot $target: no reason"; cat "$work/run.log"; exit 1; }
  [ "$(cat "$target" 2>/dev/null | md5sum)" = "$before" ] || { echo "--screenshot wrote over $target"; exit 1; }
  [ ! -e "$target.json" ] || { echo "--screenshot $target wrote $target.json"; exit 1; }
done
# Over a picture of its own (and its description) it draws again.
run 0 "$out/desktop-again.png"
timeout 20 "$build/bin/zltbrowser" --root "$root" --open "Offline system" --screenshot "$out/desktop-again.png" \
  >"$work/run.log" 2>&1 || { echo "a picture was not drawn again over its own"; cat "$work/run.log"; exit 1; }
check "$out/desktop-again.png.json" '"title":"My PABX systems - Offline system"'
offscreen_world "$work" "$build/lib" "$out"
alone "$out/desktop-alone-unregistered.png"
check "$out/desktop-alone-unregistered.png.json" '"boxes":[' 'scripts/run desktop'

setup 3 1
run 1 "$out/desktop-no-service.png" --open "Offline system"
check "$out/desktop-no-service.png.json" '"boxes":[' 'No service for release 3.1 is installed on this computer.'
echo "desktop screenshots: ok"
