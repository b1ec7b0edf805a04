#!/bin/sh
# Draws zltbrowser offscreen on the test catalogue's offline system, opened as a user goes
# (system, External, Virtual networking) and through the catalogue's "Test lists" folder, and checks that
# both roads show the folder with the same rows.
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
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"
system="Head office (offline)"

png="$out/frvtunnels-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "$system" --open "External" --open "Virtual networking" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Virtual networking"'*) ;;
  *) echo "not the folder: $json"; exit 1 ;;
esac

lists="$out/frvtunnels-test-lists.png"
rm -f "$lists" "$lists.json"
"$browser" --root "$root" --open "$system" --open "Test lists" --open "ExternFolders" --open "Virtual networking" \
  --screenshot "$lists"
rows() { sed -e 's/.*"rows":\[//' -e 's/\]\].*//' "$1"; }
test "$(rows "$png.json")" = "$(rows "$lists.json")" || { echo "the two roads list other rows"; exit 1; }
echo "ok: $png lists the VPN destinations"
