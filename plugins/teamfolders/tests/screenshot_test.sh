#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "Groups", "Teams"
# (--open steps as a user goes) and checks that the list shows the four team-kind folders; then
# the row-team folder below it with its columns.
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

teams="$out/frvteamfolders-teams.png"
rm -f "$teams" "$teams.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Groups \
  --open Teams --screenshot "$teams"
test -s "$teams"
check "$teams.json" '"title":"My PABX systems - Teams"' '["Parallel team",' '["Broker team",' '["Top team",' \
  '["Manager/secr team",'

row="$out/frvteamfolders-row.png"
rm -f "$row" "$row.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Groups \
  --open Teams --open "Parallel team" --screenshot "$row"
test -s "$row"
# A system of release 4.0 keeps no team names: no name column.
check "$row.json" '"title":"My PABX systems - Parallel team"' \
  '"columns":["Number","Team call number","Team members"]'
echo "ok: $teams shows the team kinds and $row the row-team folder"
