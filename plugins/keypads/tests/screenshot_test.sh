#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "Attendant terminals (VTels)" (--open steps as a user goes), and checks the folder's title
# and columns, and that it lists what the database holds: no keypad.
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

png="$out/frvkeypads-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Attendant terminals (VTels)" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Attendant terminals (VTels)"'*) ;;
  *) echo "not the attendant-keypad folder: $json"; exit 1 ;;
esac
columns='"columns":["Tenant / division","Terminal call No.","Name of terminal","Type of terminal","VTel type","External keys","Recall keys","Internal keys","Overfl.Ext.","Overfl.Recall","Overfl.Int.","Attendant terminal","VTelMode"]'
case "$json" in *"$columns"*) ;; *) echo "not the keypad columns: $json"; exit 1 ;; esac
case "$json" in *'"rows":[]'*) ;; *) echo "the test database holds no keypad: $json"; exit 1 ;; esac
echo "ok: $png shows the attendant keypads of the offline system"
