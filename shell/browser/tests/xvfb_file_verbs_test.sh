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
export LSAN_OPTIONS="$LSAN_OPTIONS:suppressions=$tests/../../../platform/qtui/tests/x11.lsan.supp"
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
# ended <status>: waits (20 s at most) for the program started last to end with that status.
ended() {
  timeout 20 tail --pid="$pid" -s 0.1 -f /dev/null || fail "the program did not end"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = "$1" ] || fail "the program ended with status $status, not $1"
}
# verb <ProgID> <verb> <file>: runs the verb's command as registered, %1 the file, in the
# background (its output in run.log).
verb() {
  command=$(reg get "HKCR\\$1\\shell\\$2\\command" "")
  python3 -c 'import os, shlex, sys
args = [a.replace("%1", sys.argv[2]) for a in shlex.split(sys.argv[1])]
os.execvp(args[0], args)' "$command" "$3" >"$work/run.log" 2>&1 &
  pid=$!
}
# zip_file <archive> <name> <text>: an archive holding one file.
zip_file() {
  python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z: z.writestr(sys.argv[2], sys.argv[3])' "$@"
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
mkdir -p "$XDG_DATA_HOME/Halbrick/Tessavo/ZLT"
cat >"$XDG_DATA_HOME/Halbrick/Tessavo/ZLT/systems.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<systemstore id="_00000000-0000-0000-0000-000000000000">
  <system id="_5E1F0219-0000-4000-8000-000000000001" conntype="ethernet" parent="_00000000-0000-0000-0000-000000000000">
    <name>Zentrale</name>
    <ethernetparam><ipaddr>127.0.0.1</ipaddr></ethernetparam>
  </system>
</systemstore>
XML
# cancelled <ProgID> <file> <title pattern>: the file's install verb shows the window, Escape
# ends the run with status 0 and every file as it was.
cancelled() {
  before=$(sum "$2")
  verb "$1" install "$2"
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
grep -q "no file type .txt is registered" "$work/run.log" || fail "no reason for the file of no type"

# Without a display neither waits for a person who cannot answer: said, status 1.
for run in "ostiva-run frvsoftware FrvSwInstall" "zltbrowser --properties"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY $run "$package" >"$work/run.log" 2>&1 && fail "$run without a display: status 0"
  grep -q "a display is needed" "$work/run.log" || fail "$run without a display did not say so"
done
echo "file verbs under Xvfb: ok"
