#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features" and
# "Time tasks" (--open steps as a user goes) and checks the report: five bold headings, each
# section's note (a new database holds every task slot switched off, so no task is programmed)
# and a rule after each section; then "Adjustable times" with its bold headings and the busy
# signal time the database holds.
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

png="$out/frvtimedtasks-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Time tasks" --screenshot "$png"
test -s "$png"
note='["    no time task existing"," "," "," "]'
check "$png.json" '"title":"My PABX systems - Time tasks"' '"columns":["Time task","Time","from","to"]' \
  '"rows":[["System date/time"," "," "," "],["    not available in offline mode"," "," "," "],["","","",""],["Change trunk line access permission"," "," "," "],'"$note"',["","","",""],["DDI barring"," "," "," "],'"$note"',["","","",""],["Change call variant"," "," "," "],'"$note"',["","","",""],["Reset"," "," "," "],'"$note"',["","","",""]]' \
  '"row_marks":["bold","","rule","bold","","rule","bold","","rule","bold","","rule","bold","","rule"]'

timers="$out/frvtimers-folder.png"
rm -f "$timers" "$timers.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Adjustable times" --screenshot "$timers"
check "$timers.json" '"columns":["No.","Description of time","Value","Unit","Default value"]' \
  '[" ","Audio times:","","",""]' '["1","Busy signal time","30","Seconds","(30 Seconds)"]' '[" ","VTel times:","","",""]' \
  '"row_marks":["bold",""'
echo "ok: $png shows the timed-task report and $timers the system timers"
