#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and "Paging" (--open
# steps as a user goes) and checks the window's title and the folder's five columns.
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

png="$out/frvpaging.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Paging \
  --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - Paging"' '"columns":["No.","Name","Status","Mode","Ability"]'
echo "ok: $png shows the paging folder"
