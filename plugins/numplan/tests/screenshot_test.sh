#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and its "Numbering
# plan" folder (--open steps as a user goes), and checks the twelve columns and that the list
# shows rows.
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

png="$out/frvnumplan-plan.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Numbering plan" \
  --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - Numbering plan"' \
  '"columns":["Internal no.","Par.","ID no.","EID","Name","Type","Interface","F/S/A(/C)","State","Trunk","Tie line","Post-dialling (procedure)"]'
json=$(cat "$png.json")
case "$json" in
  *'"rows":[]'*) echo "no number listed: $json"; exit 1 ;;
esac
echo "ok: $png shows the numbering plan"
