#!/bin/sh
# Draws zltbrowser offscreen where a user goes on the test catalogue's offline system: "Network",
# which lists "External SIP" beside its built-in children, then "External SIP" with the SIP
# trunks and tie lines of the database (none are seeded) in its five columns, and checks what
# each picture's JSON lists.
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

network="$out/frvprovider-network.png"
rm -f "$network" "$network.json"
"$browser" --root "$root" --open "Head office (offline)" --open Network --screenshot "$network"
test -s "$network"
check "$network.json" '["External SIP","Contains the SIP trunks, SIP tie lines and accounts."]'

sip="$out/frvprovider-sip.png"
rm -f "$sip" "$sip.json"
"$browser" --root "$root" --open "Head office (offline)" --open Network --open "External SIP" --screenshot "$sip"
test -s "$sip"
check "$sip.json" '"title":"My PABX systems - External SIP"' \
  '"columns":["Name","Frame/slot","Seizure","Trunk Type","UA mode"]' '"rows":[]'
echo "ok: $network $sip"
