#!/bin/sh
# Registers the list-view, root, service, test catalogue, web-link and DHCP-lease modules in
# fresh hives, with the group, tenant, feature-overview and team folders and the network root,
# and draws zltbrowser offscreen where a user goes: the online system's DHCP leases through
# "Network", the offline system's web pages, its groups and its system features. Checks what
# each picture's JSON lists.
#   lists_screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"
leases="$out/zltbrowser-dhcp-leases.png"
rm -f "$leases" "$leases.json"
"$browser" --root "$root" --open "Branch offices" --open "Branch (online)" --open Network --open "DHCP Leases" \
  --screenshot "$leases"
test -s "$leases"
check "$leases.json" '"title":"My PABX systems - DHCP Leases"' '"text":"DHCP Leases","selected":true' \
  '"rows":[["10.0.1.1","01/01/26 00:00:00","Phone 1","00-1a-2b-3c-00-00","1/0"],["10.0.1.2"' '["10.0.1.45"' \
  '"row_icons":["lease.png","lease.png",'

pages="$out/zltbrowser-web-pages.png"
rm -f "$pages" "$pages.json"
"$browser" --root "$root" --open "Head office (offline)" --open "Web pages" --screenshot "$pages"
test -s "$pages"
check "$pages.json" '["Murrelin","Tessavo 400 Murrelin"]' '["User management","Tessavo 400 user management"]' \
  '"row_icons":["weblink.png","weblink.png","weblink.png","weblink.png"]'
groups="$out/zltbrowser-groups.png"
rm -f "$groups" "$groups.json"
"$browser" --root "$root" --open "Head office (offline)" --open Groups --screenshot "$groups"
test -s "$groups"
# The rows show their classes' own icons: reading the registered names in the window's language
# loads the modules that hold them.
check "$groups.json" '"rows":[["Teams",' '["Tenant/division separation",' \
  '"row_icons":["team_folder.png","tenant_folder.png"]' '"text":"Groups","selected":true,"icon":"group_folder.png"'

features="$out/zltbrowser-system-features.png"
rm -f "$features" "$features.json"
"$browser" --root "$root" --open "Head office (offline)" --open "System features" --screenshot "$features"
test -s "$features"
check "$features.json" '"title":"My PABX systems - System features"' '"rows":[]'
echo "ok: $leases $pages $groups $features"
