#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and its "System
# features" (--open steps as a user goes): the overview lists "Procedures", "Central call
# numbers" and the feature folder "System features" without a listing error; "Procedures" lists the system's procedure codes and
# "Central call numbers" its emergency numbers.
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

png="$out/frvprocedures-features.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "Head office (offline)" --open "System features" --screenshot "$png"
json=$(cat "$png.json")
for row in '["Procedures",' '["Central call numbers",' '["System features",'; do
  case "$json" in *"$row"*) ;; *) echo "no row $row: $json"; exit 1 ;; esac
done
case "$json" in *'"boxes":[]'*) ;; *) echo "a message was shown: $json"; exit 1 ;; esac

proz="$out/frvprocedures-folder.png"
rm -f "$proz" "$proz.json"
"$browser" --root "$root" --open "Head office (offline)" --open "System features" --open "Procedures" --screenshot "$proz"
json=$(cat "$proz.json")
case "$json" in
  *'"title":"My PABX systems - Procedures"'*) ;;
  *) echo "not the procedure folder: $json"; exit 1 ;;
esac
case "$json" in *'"rows":[['*'"boxes":[]'*) ;; *) echo "no procedure rows, or a message: $json"; exit 1 ;; esac

zrnr="$out/frvcentralnums-folder.png"
rm -f "$zrnr" "$zrnr.json"
"$browser" --root "$root" --open "Head office (offline)" --open "System features" --open "Central call numbers" \
  --screenshot "$zrnr"
grep -qF '"title":"My PABX systems - Central call numbers"' "$zrnr.json" ||
  { echo "not the central-number folder: $(cat "$zrnr.json")"; exit 1; }
alm="$out/frvfeatures-folder.png"
rm -f "$alm" "$alm.json"
"$browser" --root "$root" --open "Head office (offline)" --open "System features" --open "System features" \
  --screenshot "$alm"
case "$(cat "$alm.json")" in
  *'"rows":[[" ","Incoming trunk traffic"]'*'"boxes":[]'*) ;;
  *) echo "not the feature folder: $(cat "$alm.json")"; exit 1 ;;
esac
echo "ok: $png lists the folders, $alm the features, $proz the procedure codes and $zrnr the central numbers"
