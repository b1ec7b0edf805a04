#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, its "External" folder
# and its "Trunk group" and "Q.SIG-IP" folders (--open steps as a user goes), and checks that
# External shows the four built-in folders, that the trunk-group list shows trunk groups offline-db
# prints for the system's database folder, and that the Q.SIG-IP folder shows its eight columns
# and no connection (the seeded database holds none).
#   screenshot_test.sh <zltbrowser> <regsvr> <offline-db> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 offlinedb=$3 out=$4 work=$5
shift 5
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

png="$out/frvlines-external.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open External \
  --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - External"' '["Trunk group",' '["External lines",' \
  '["External system feature",' '["Q.SIG-IP",'

groups="$out/frvlines-trunk-groups.png"
rm -f "$groups" "$groups.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open External \
  --open "Trunk group" --screenshot "$groups"
test -s "$groups"
json=$(cat "$groups.json")
db="$XDG_DATA_HOME/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}"
"$offlinedb" "$db" >"$work/database.txt"
printed=$(sed -n 's/^  trunk group \([0-9]*\)$/\1/p' "$work/database.txt")
shown=$(printf '%s' "$json" | grep -o '\["Trunk group [0-9]*",' | sed 's/[^0-9]//g')
test -n "$shown" || { echo "no trunk group listed: $json"; exit 1; }
for n in $shown; do
  printf '%s\n' $printed | grep -qx "$n" || { echo "trunk group $n is not in the database"; exit 1; }
done

qsig="$out/frvlines-qsigip.png"
rm -f "$qsig" "$qsig.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open External \
  --open "Q.SIG-IP" --screenshot "$qsig"
test -s "$qsig"
check "$qsig.json" '"title":"My PABX systems - Q.SIG-IP"' \
  '"columns":["Type","Name","Access code","Access","Module","Partner","Direction","State"]' '"rows":[]'

echo "ok: $png shows the four folders; $groups lists $(printf '%s\n' $shown | wc -l) trunk group(s) of the database;" \
  "$qsig shows the Q.SIG-IP columns"
