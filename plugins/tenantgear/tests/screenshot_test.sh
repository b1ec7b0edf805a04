#!/bin/sh
# Draws zltbrowser offscreen on the test catalogue's offline system, opened as a user goes:
# "Groups", "Tenant/division separation" (the general settings and the four tenant folders), then
# "General settings", whose tenant rows must show the tenant names offline-db prints for the same
# database.
#   screenshot_test.sh <zltbrowser> <regsvr> <offline-db> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 offlinedb=$3 out=$4 work=$5
shift 5
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"

png="$out/frvtenant-separation.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "Head office (offline)" --open Groups --open "Tenant/division separation" \
  --screenshot "$png"
test -s "$png"
check "$png.json" '"General settings"' '"Configurations of tenant/division 1"' '"Configurations of tenant/division 2"' \
  '"Configurations of tenant/division 3"' '"Configurations of tenant/division 4"'

general="$out/frvtenant-general.png"
rm -f "$general" "$general.json"
"$browser" --root "$root" --open "Head office (offline)" --open Groups --open "Tenant/division separation" \
  --open "General settings" --screenshot "$general"
test -s "$general"
db="$XDG_DATA_HOME/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}"
"$offlinedb" "$db" >"$work/lists.txt"
first=$(sed -n 's/^  1 \(.*\)$/\1/p' "$work/lists.txt" | head -1)
test -n "$first"
check "$general.json" '"Tenant/division 1:"' "\\\"$first\\\""
