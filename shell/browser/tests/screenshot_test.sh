#!/bin/sh
# Registers the demo plug-in, the shared list view and the root module (whose root folder class
# is the view's application object) in fresh hives, draws zltbrowser on the demo folder offscreen and
# checks the picture and what it shows: the folder's records, the merged View menu and the
# view's toolbar buttons.
#   screenshot_test.sh <zltbrowser> <regsvr> <demo module> <screenshot dir> <work dir> <other module>...
set -eu
browser=$1 regsvr=$2 module=$3 out=$4 work=$5
shift 5
tests=$(dirname "$0")
. "$tests/screenshot_env.sh"
offscreen_world "$work" "$(dirname "$module")" "$out"
"$regsvr" "$(basename "$module")"
for other in "$@"; do "$regsvr" "$(basename "$other")"; done

# Without a display and without --screenshot the program says what it needs.
if "$browser" 2>"$work/err"; then echo "started without a display"; exit 1; fi
grep -q "a display is needed" "$work/err"

# A root that is no class id, and one no module serves, are refused with their reasons (for the
# latter, what to do).
if "$browser" --root nonsense --screenshot "$work/x.png" 2>"$work/err"; then echo "took a bad root"; exit 1; fi
grep -q "nonsense is not a class id" "$work/err"
if "$browser" --root "{5A1D00FF-7E57-4D00-8A00-0000000000FF}" --screenshot "$work/x.png" 2>"$work/err"; then
  echo "showed an unknown root"; exit 1
fi
grep -q "{5A1D00FF-7E57-4D00-8A00-0000000000FF} is not registered for this user: start the desktop once with scripts/run desktop" "$work/err"
test ! -e "$work/x.png"

png="$out/zltbrowser-demo.png"
rm -f "$png" "$png.json"
"$browser" --root "{5A1D0001-7E57-4D00-8A00-0000000000D1}" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
for want in '"title":"Demo Folder"' '["Alpha","1"]' '["Archive","10"]' '"columns":["Name","Number"]' \
    '"id":8,"text":"Lar&ge Icons"' '"id":11,"text":"&Details","checked":true' \
    '"name":"Print"' '"name":"Properties"' '"name":"Delete"' '"status":""' \
    '"text":"Demo Folder","selected":true'; do
  case "$json" in
    *"$want"*) ;;
    *) echo "missing from $png.json: $want"; echo "$json"; exit 1 ;;
  esac
done
echo "ok: $png"
