#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "Wake-up/appointment call" (--open steps as a user goes), and checks that the list shows
# the sub-folder, separators drawn as rules (no text) and the settings rows the system's database
# implies; then "Output interfaces" below it.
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

png="$out/frvwakeup-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Wake-up/appointment call" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Wake-up/appointment call"'*) ;;
  *) echo "not the wake-up folder: $json"; exit 1 ;;
esac
for row in '["Output interfaces",""' '["",""]' '["Number of redialling attempts:",' '["Time between announcements:",' \
  '["Terminal for alarm call:",'; do
  case "$json" in *"$row"*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done

ifs="$out/frvwakeup-interfaces.png"
rm -f "$ifs" "$ifs.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Wake-up/appointment call" --open "Output interfaces" --screenshot "$ifs"
grep -qF '"title":"My PABX systems - Output interfaces"' "$ifs.json" || { echo "no interface folder: $(cat "$ifs.json")"; exit 1; }
echo "ok: $png shows the wake-up folder and $ifs its output interfaces"
