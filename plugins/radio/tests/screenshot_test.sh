#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, its "DECT" folder and
# then "Portable Parts" (--open steps as a user goes): the DECT folder lists its four children,
# sorted by name as the list view sorts them through the folder, and the handset folder opens
# with its columns.
#   screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

png="$out/frvradio-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open DECT \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - DECT"'*) ;;
  *) echo "not the DECT folder: $json"; exit 1 ;;
esac
order=$(printf '%s' "$json" | grep -o '\["\(Fixed Parts\|Radio-Part ports\|Portable Parts\|Central DECT data\)",' | tr -d '[",' | tr '\n' '|')
if [ "$order" != "Central DECT data|Fixed Parts|Portable Parts|Radio-Part ports|" ]; then
  echo "children missing or out of order: $order"; echo "$json"; exit 1
fi

png="$out/frvradio-portable-parts.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open DECT \
  --open "Portable Parts" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Portable Parts"'*'Call No.'*'Subscription'*) ;;
  *) echo "not the handset folder with its columns: $json"; exit 1 ;;
esac
