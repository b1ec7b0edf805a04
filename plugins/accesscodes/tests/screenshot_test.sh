#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "PIN code" (--open steps as a user goes), and checks that the list shows the three
# sub-folders, the separator drawn as a rule (no text) and the post-charging row the system's
# database implies; then the same on the
# PIN parameters folder below it, whose three rows the parameters record gives.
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

png="$out/frvaccesscodes-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "PIN code" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - PIN code"'*) ;;
  *) echo "not the PIN-code folder: $json"; exit 1 ;;
esac
for row in '["PIN-code parameter",""' '["Standard accounts",""' '["Individual PIN code",""' '["",""]' '["Post-charging:",'; do
  case "$json" in *"$row"*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done

par="$out/frvaccesscodes-parameters.png"
rm -f "$par" "$par.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "PIN code" --open "PIN-code parameter" --screenshot "$par"
for row in '["Personal PIN",' '["Project PIN",' '["Patient PIN",'; do
  grep -qF "$row" "$par.json" || { echo "no row $row: $(cat "$par.json")"; exit 1; }
done
echo "ok: $png shows the PIN-code folder and $par its parameters"
