#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and then on its
# "Call data" folder (--open steps as a user goes), and checks that the list shows the recording
# type of the system's database with the sub-folder rows that type implies; then the same on the
# terminal folder below it when the type has one.
#   screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

png="$out/frvcharges-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Call data" \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Call data"'*) ;;
  *) echo "not the call-data folder: $json"; exit 1 ;;
esac
has() { case "$json" in *"$1"*) return 0 ;; *) return 1 ;; esac; }
has '["Type of call data recording",' || { echo "no recording-type row: $json"; exit 1; }
terminal=no central=no
if has '["Type of call data recording","Call data recording"'; then terminal=yes central=yes
elif has '["Type of call data recording","call data printer"'; then terminal=yes central=yes
elif has '["Type of call data recording","Call data display on terminal only"'; then terminal=yes
fi
if has '["Call data on the terminal",'; then shown=yes; else shown=no; fi
test "$shown" = "$terminal" || { echo "terminal sub-folder row: $shown, the type implies $terminal: $json"; exit 1; }
if [ "$central" = yes ]; then
  has '["Call data recording",""' || has '["call data printer",""' || { echo "no central sub-folder row: $json"; exit 1; }
fi
if [ "$terminal" = yes ]; then
  eg="$out/frvcharges-terminal.png"
  rm -f "$eg" "$eg.json"
  "$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Call data" \
    --open "Call data on the terminal" --screenshot "$eg"
  grep -q '"Charge call as of threshold val.:"' "$eg.json" || { echo "no terminal rows: $(cat "$eg.json")"; exit 1; }
fi
echo "ok: $png shows the recording type with terminal=$terminal central=$central"
