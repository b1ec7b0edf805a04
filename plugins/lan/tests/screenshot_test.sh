#!/bin/sh
# Draws zltbrowser offscreen where a user goes on the test catalogue's offline system: "Network"
# with its two built-in children, then "Connections" with the seeded network component in the
# nine columns of its version, then "IP hardware" in the columns of its version, and checks what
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

network="$out/frvlan-network.png"
rm -f "$network" "$network.json"
"$browser" --root "$root" --open "Head office (offline)" --open Network --screenshot "$network"
test -s "$network"
check "$network.json" '"title":"My PABX systems - Network"' '"text":"Network","selected":true,"icon":"network.png"' \
  '"rows":[["Connections","This folder contains the network connections."],["IP hardware",' \
  '"row_icons":["connections.png","ip_hardware.png"]'

connections="$out/frvlan-connections.png"
rm -f "$connections" "$connections.json"
"$browser" --root "$root" --open "Head office (offline)" --open Network --open Connections --screenshot "$connections"
test -s "$connections"
check "$connections.json" '"title":"My PABX systems - Connections"' \
  '"columns":["Name of connection","WC","Primary DNS server","Secondary DNS server","Domain name","Network mask","Gateway","TFTP server","DHCP name"]' \
  '"WC1 (F: 1/S: 17)","127.0.0.1","0.0.0.0","1/17 IP-Server","255.255.255.0","0.0.0.0","0.0.0.0","External"]' \
  '"row_icons":["connection.png"]'
hardware="$out/frvlan-ip-hardware.png"
rm -f "$hardware" "$hardware.json"
"$browser" --root "$root" --open "Head office (offline)" --open Network --open "IP hardware" --screenshot "$hardware"
test -s "$hardware"
check "$hardware.json" '"title":"My PABX systems - IP hardware"' \
  '"columns":["Type","Call No.","Name","MAC address","internal IP address","Current IP address","Network mask","Gateway","Name of connection"]'
echo "ok: $network $connections $hardware"
