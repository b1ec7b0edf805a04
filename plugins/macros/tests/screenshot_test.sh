#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system, "System features"
# and "Macros for terminals and events" (--open steps as a user goes), and checks that the
# window shows the macro folder with its columns.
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

png="$out/frvmacros-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "System features" \
  --open "Macros for terminals and events" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Macros for terminals and events"'*) ;;
  *) echo "not the macro folder: $json"; exit 1 ;;
esac
for column in '"Number"' '"Display on terminal"' '"Event"' '"Function"' '"Function code"'; do
  case "$json" in *"$column"*) ;; *) echo "no column $column: $json"; exit 1 ;; esac
done
echo "ok: $png shows the macro folder"
