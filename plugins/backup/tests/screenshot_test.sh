#!/bin/sh
# Draws zltbrowser offscreen where a user goes: the offline system, which lists no backup folder,
# and the online system's "Backup" folder with the data versions and modules its server lists.
# Then the install verb's launcher without a display: ostiva-run says that one is needed, fails,
# and starts no upload wizard (on a display: shell/browser/tests/xvfb_file_verbs_test.sh).
#   screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"

offline="$out/frvbackup-offline.png"
rm -f "$offline" "$offline.json"
"$browser" --root "$root" --open "Head office (offline)" --screenshot "$offline"
test -s "$offline"
if grep -q '\["Backup"' "$offline.json"; then echo "the offline system lists Backup: $(cat "$offline.json")"; exit 1; fi

png="$out/frvbackup-versions.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "Branch offices" --open "Branch (online)" --open Backup --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - Backup"' '"columns":["Label","Created","Comment"]' \
  '["Before update",' '"Kept for the update"]' '["Monday",' '"Weekly backup"]' '["Voice box",' '["AATT 1-3",'
launcher="$(dirname "$1")/../bin/ostiva-run"
[ -x "$launcher" ] || launcher="$(dirname "$browser")/ostiva-run"
trace="$work/launcher.trace"
if FRV_TRACE=ui:1 FRV_TRACE_FILE="$trace" "$launcher" frvbackup FrvBackupInstall "$work/my backup.qyb" 2>"$work/launcher.log"; then
  echo "the launcher ended as if it had run without a display"; exit 1
fi
grep -q "a display is needed to run FrvBackupInstall" "$work/launcher.log" || { echo "no reason: $(cat "$work/launcher.log")"; exit 1; }
if grep -q 'Upload Wizard' "$trace" 2>/dev/null; then echo "the wizard ran: $(cat "$trace")"; exit 1; fi
echo "ok: $offline $png, the launcher refused without a display"
