#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and then on its
# "Applications" folder (--open steps as a user goes), and checks that the list shows the
# "Interfaces" row and the separator before the applications of the system's database; then the
# same on the "Interfaces" folder below it with its columns.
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

png="$out/frvprograms-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Applications" \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Applications"'*) ;;
  *) echo "not the application folder: $json"; exit 1 ;;
esac
case "$json" in
  *'"rows":[["Interfaces","",""],["","",""]'*'"row_marks":["","rule"'*) ;;
  *) echo "no Interfaces row and separator rule first: $json"; exit 1 ;;
esac

ifs="$out/frvprograms-interfaces.png"
rm -f "$ifs" "$ifs.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Applications" \
  --open "Interfaces" --screenshot "$ifs"
grep -q '"Type of application"' "$ifs.json" || { echo "no interface columns: $(cat "$ifs.json")"; exit 1; }
echo "ok: $png lists Interfaces and the applications, $ifs the interfaces"
