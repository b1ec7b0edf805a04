#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "Service parameter" (--open steps as a user goes), and checks that the list shows the
# service number and the time-out (the browser test compares them with the database and draws the
# separator row once the check of the service callers is on).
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

png="$out/frvserviceparams-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Service parameter" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Service parameter"'*) ;;
  *) echo "not the service-parameter folder: $json"; exit 1 ;;
esac
# The check of the service callers is off in that database: two rows, no separator.
case "$json" in
  *'"rows":[["Service number",'*'],["Time-out for connections",'*'"]],"row_icons"'*'"row_marks":["",""]'*) ;;
  *) echo "not the two parameter rows: $json"; exit 1 ;;
esac
echo "ok: $png shows the service-parameter folder"
