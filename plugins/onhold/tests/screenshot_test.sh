#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "Music On Hold" (--open steps as a user goes), and checks that the list shows the channels'
# headings (bold) and type rows that the system's database holds, the channels parted by rules.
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

png="$out/frvonhold-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Music On Hold" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Music On Hold"'*) ;;
  *) echo "not the music-on-hold folder: $json"; exit 1 ;;
esac
for row in '["Channel","1"]' '["Channel","4"]' '["Music On Hold type:",' '"row_marks":["bold",' '"rule"'; do
  case "$json" in *"$row"*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done
echo "ok: $png shows the music-on-hold folder"
