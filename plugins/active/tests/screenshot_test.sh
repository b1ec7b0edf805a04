#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, then "Active
# features" and its Central folder (--open steps as a user goes), and checks that the root lists
# its four folders and Central its four rows with the switch texts of the database's record.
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

png="$out/frvactive-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Active features" \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
for row in Calls "Protection and special functions" Forwarding Central; do
  case "$json" in *"[\"$row\","*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done

central="$out/frvactive-central.png"
rm -f "$central" "$central.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Active features" \
  --open "Central" --screenshot "$central"
json=$(cat "$central.json")
case "$json" in
  *'["Group 1","DDI barring",'*'["Group 2","DDI barring",'*'["Group 1","changing of trunk line access permission",'*'["Group 2","changing of trunk line access permission",'*) ;;
  *) echo "not the four central rows: $json"; exit 1 ;;
esac
echo "ok: $png lists the four folders, $central the four central rows"
