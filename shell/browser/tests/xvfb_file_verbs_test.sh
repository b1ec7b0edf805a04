#!/bin/sh
# The program's files on the PC as a person opens them, under a real X server in German: the
# install verbs of .qys and .qyb run as regsvr registered them (the command from the registry,
# ostiva-run found on PATH) show the log-on of the real system catalogue and, once logged on
# (the test catalogue's online system), the file's wizard; Escape through X ends each with
# status 0 and nothing changed. Then `zltbrowser --properties` shows each file type's page, and
# Escape ends it. Without a display both refuse in words with status 1. Skipped (77) without
# Xvfb or xdotool; every wait is for a window or a process's end, bounded.
#   xvfb_file_verbs_test.sh <build dir> <work dir>
set -eu
build=$1 work=$2
tests=$(cd "$(dirname "$0")" && pwd)
. "$tests/screenshot_env.sh"
on_xvfb "$0" "$@"
display=$DISPLAY
offscreen_world "$work" "$build/lib" "$work/pictures"
export DISPLAY="$display" PATH="$build/bin:$PATH" LANG=de_DE.UTF-8 FRV_TRACE=ui:1 FRV_TRACE_FILE="$work/ui.trace"
unset QT_QPA_PLATFORM
x_lsan_suppressions "$work"
for module in libfrvlistpane.so libfrvtop.so libtelvo3.so libfrvsoftware.so libfrvbackup.so libfrvwakeup.so; do
  regsvr "$module" >/dev/null
done

pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
}
trap finish EXIT
fail() {
  echo "$1"
  echo "--- program:"; cat "$work/run.log" 2>/dev/null || true
  echo "--- its trace:"; cat "$work/ui.trace" 2>/dev/null || true
  echo "--- windows shown:"
  for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do xdotool getwindowname "$w"; done
  exit 1
}
sum() { cat "$work/data/hkcr.reg" "$work/config/ostiva/hkcu.reg" "$@" 2>/dev/null | md5sum; }

package="$work/mein Paket.qys" backup="$work/meine Sicherung.qyb" data="$work/Ansagen.qyd"
zip_file "$package" release.ini "[neutral]
date=1700000000
type=0
[de]
label=R2.4100
comment=Neue Ausgabe"
zip_file "$backup" backup.ini "[neutral]
date=1700000000
label=Montag
comment=Wochensicherung"
zip_file "$data" language.ini "[neutral]
application=awake
language=de
[de]
comment=Weckansagen"

# With the real catalogue of systems (one online system) the verb asks for the log-on first.
regsvr libfrvsystems.so >/dev/null
online_catalogue Zentrale
# cancelled <ProgID> <file> <title pattern>: the file's install verb shows the window, Escape
# ends the run with status 0 and every file as it was.
cancelled() {
  before=$(sum "$2")
  run_verb "$1" install "$2" "$work/run.log"
  window "$3"
  xdotool key Escape
  ended 0
  [ "$(sum "$2")" = "$before" ] || fail "$1: Cancel in \"$3\" changed a file"
}
cancelled Tessavo.Software "$package" "^Anmeldung$"
cancelled Tessavo.Backup "$backup" "^Anmeldung$"

# Logged on (the test catalogue answers the log-on), the file's own wizard.
regsvr -u libfrvsystems.so >/dev/null
regsvr "$build/lib/libzlt_test_catalogue.so" >/dev/null
cancelled Tessavo.Software "$package" "^Installations-Assistent$"
# (xdotool's pattern does not take the title's first letter, an umlaut.)
cancelled Tessavo.Backup "$backup" "bertragungs-Assistent$"

# The properties of each kind of file: the sheet with its type's page.
for file in "$package" "$backup" "$data"; do
  before=$(sum "$file")
  zltbrowser --properties "$file" >"$work/run.log" 2>&1 &
  pid=$!
  window "^Eigenschaften von $(basename "$file")$"
  xdotool key Escape
  ended 0
  [ "$(sum "$file")" = "$before" ] || fail "$file: its properties changed a file"
done
# A file of no registered type has no properties to show: said, status 1.
echo text >"$work/notes.txt"
zltbrowser --properties "$work/notes.txt" >"$work/run.log" 2>&1 && fail "a file of no type showed properties"
grep -q "Für die Endung .txt ist kein Dateityp registriert" "$work/run.log" || fail "no reason (in German) for the file of no type"

# Without a display neither waits for a person who cannot answer: said in German, status 1.
for run in "ostiva-run frvsoftware FrvSwInstall" "zltbrowser --properties"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY $run "$package" >"$work/run.log" 2>&1 && fail "$run without a display: status 0"
  grep -q "eine Anzeige (X-Display) benötigt" "$work/run.log" || fail "$run without a display did not say so in German"
done
echo "file verbs under Xvfb: ok"
