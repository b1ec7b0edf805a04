#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and "General data"
# (--open steps as a user goes), and checks the groups of an offline system: customer data,
# system data and software versions, with their headings bold and the separators as rules.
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

png="$out/frvgeneraldata-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "General data" \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - General data"'*) ;;
  *) echo "not the general-data folder: $json"; exit 1 ;;
esac
for row in '["Customer data"," "]' '["Customer'"'"'s name:",' '["System data"," "]' '["System type:",' \
           '["SW release:",' '["Software versions"," "]' '["Details of SW version:","    "]'; do
  case "$json" in *"$row"*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done
case "$json" in *'"TCP/IP"'*) echo "an offline system has no TCP/IP group: $json"; exit 1 ;; esac
case "$json" in *'"row_marks":["bold","","","","","","","rule","bold",'*) ;; *) echo "headings and rules: $json"; exit 1 ;; esac
echo "ok: $png shows the general data of the offline system"
