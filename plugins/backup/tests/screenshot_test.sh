#!/bin/sh
# Draws zltbrowser offscreen where a user goes: the offline system, which lists no backup folder,
# and the online system's "Backup" folder with the data versions and modules its server lists.
# Then the install verb's launcher: ostiva-run starts the upload wizard for a backup file after
# the log-on (no person answers it here, so the trace shows the wizard shown and cancelled).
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
FRV_TRACE=ui:1 FRV_TRACE_FILE="$trace" "$launcher" frvbackup FrvBackupInstall "$work/my backup.qyb"
grep -q 'property sheet "Upload Wizard" cancelled' "$trace" || { echo "no wizard: $(cat "$trace")"; exit 1; }
echo "ok: $offline $png, the launcher's wizard"
