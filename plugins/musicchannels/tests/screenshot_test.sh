#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "Music channels" (--open steps as a user goes), and checks the folder and its columns.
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

png="$out/frvmusicchannels-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Music channels" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Music channels"'*) ;;
  *) echo "not the music-channel folder: $json"; exit 1 ;;
esac
case "$json" in *'Channel No.'*'Program text'*'F/S/A'*) ;; *) echo "no columns: $json"; exit 1 ;; esac
echo "ok: $png shows the music-channel folder"
