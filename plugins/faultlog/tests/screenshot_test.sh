#!/bin/sh
# Draws zltbrowser offscreen where a user goes: the offline system, which lists no diagnostic
# memory, and the online system's "Diagnostic memory" folder with the error log its file system
# holds, newest first with an icon per severity.
#   screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
offscreen_world "$work" "$(dirname "$1")" "$out"
for module in "$@"; do
  "$regsvr" "$(basename "$module")" >/dev/null
done
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"

offline="$out/frvfaultlog-offline.png"
rm -f "$offline" "$offline.json"
"$browser" --root "$root" --open "Head office (offline)" --screenshot "$offline"
test -s "$offline"
if grep -q '\["Diagnostic memory"' "$offline.json"; then echo "the offline system lists the diagnostic memory: $(cat "$offline.json")"; exit 1; fi

png="$out/frvfaultlog-entries.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "Branch offices" --open "Branch (online)" --open "Diagnostic memory" --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - Diagnostic memory"' \
  '"columns":["Ser. no.","Date/time","Diagnostic text","Severity","Cause","Action"]' \
  '["000001","12/06/25 06:26:40","Board in frame 2, slot 5 failed ","Error","Module","No action"]' \
  '["000002",' '["000004",' '"Temperature limit reached: 35 degrees "' '["000005",' \
  '"row_icons":["severity_error.png","severity_journal.png","severity_fatal.png","severity_warning.png"]'
if grep -q '"000003"' "$png.json"; then echo "the software record is listed: $(cat "$png.json")"; exit 1; fi
echo "ok: $offline $png"
