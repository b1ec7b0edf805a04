#!/bin/sh
# Draws zltbrowser offscreen on the test catalogue's offline system, opened as a user goes
# (system, Groups, Group barring) and through the catalogue's "Test lists" folder, and checks
# that both list the 15 barring groups of the database, the same rows.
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

png="$out/frvmutualbar-list.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "$system" --open "Groups" --open "Group barring" --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - Group barring"' '"rows":[["Group barring 1",' '["Group barring 15",'

lists="$out/frvmutualbar-test-lists.png"
rm -f "$lists" "$lists.json"
"$browser" --root "$root" --open "$system" --open "Test lists" --open "GrpFolders" --open "Group barring" \
  --screenshot "$lists"
rows() { sed -e 's/.*"rows":\[//' -e 's/\]\].*//' "$1"; }
test "$(rows "$png.json")" = "$(rows "$lists.json")" || { echo "the two roads list other rows"; exit 1; }
echo "ok: $png lists the 15 barring groups"
