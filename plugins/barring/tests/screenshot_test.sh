#!/bin/sh
# Draws zltbrowser offscreen on the test catalogue's offline system, opened as a user goes
# (system, External, Call barring control) and through the catalogue's "Test lists" folder, and
# checks that both list "General", "All trunk groups" and trunk groups, the same rows; then the
# levels of "All trunk groups" with Level 1 barred throughout.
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

png="$out/frvbarring-list.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "$system" --open "External" --open "Call barring control" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Call barring control"'*) ;;
  *) echo "not the call-barring folder: $json"; exit 1 ;;
esac
for row in '["General",' '["All trunk groups",' '["Trunk group '; do
  case "$json" in *"$row"*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done

lists="$out/frvbarring-test-lists.png"
rm -f "$lists" "$lists.json"
"$browser" --root "$root" --open "$system" --open "Test lists" --open "ExternFolders" --open "Call barring control" \
  --screenshot "$lists"
rows() { sed -e 's/.*"rows":\[//' -e 's/\]\].*//' "$1"; }
test "$(rows "$png.json")" = "$(rows "$lists.json")" || { echo "the two roads list other rows"; exit 1; }

levels="$out/frvbarring-all.png"
rm -f "$levels" "$levels.json"
"$browser" --root "$root" --open "$system" --open "External" --open "Call barring control" --open "All trunk groups" \
  --screenshot "$levels"
grep -q '\["Level 1"," -"," throughout all digits"\]' "$levels.json" || { echo "no Level 1: $(cat "$levels.json")"; exit 1; }
grep -q '\["Level 7"," -"," 0,1,2,3,4,5,6,7,8,9"\]' "$levels.json" || { echo "no Level 7: $(cat "$levels.json")"; exit 1; }
echo "ok: $png lists the trunk groups, $levels the seven levels"
