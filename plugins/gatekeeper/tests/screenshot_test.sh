#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, its "Network" folder
# and its "H.323 domains" (--open steps as a user goes), and checks that Network lists the H.323
# root and that the root lists every domain the offline service lists for the system's database,
# after a second program has created one there.
#   screenshot_test.sh <zltbrowser> <regsvr> <gatekeeper-domains> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 domains=$3 out=$4 work=$5
shift 5
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

png="$out/frvgatekeeper-network.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Network \
  --screenshot "$png"
test -s "$png"
check "$png.json" '["H.323 domains",'

db="$XDG_DATA_HOME/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}"
"$domains" "$db" Campus 7788 >"$work/domains.txt"
grep -qx "domain Campus" "$work/domains.txt" || { echo "Campus was not created:"; cat "$work/domains.txt"; exit 1; }

roots="$out/frvgatekeeper-domains.png"
rm -f "$roots" "$roots.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Network \
  --open "H.323 domains" --screenshot "$roots"
test -s "$roots"
check "$roots.json" '"title":"My PABX systems - H.323 domains"'
sed -n 's/^domain //p' "$work/domains.txt" | while IFS= read -r name; do
  check "$roots.json" "[\"$name\","
done
echo "ok: $png lists the H.323 root; $roots lists the $(grep -c '^domain ' "$work/domains.txt") domain(s) of the database"
