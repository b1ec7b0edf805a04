#!/bin/sh
# Registers the list-view, root and test catalogue modules in fresh hives, draws zltbrowser on the
# root folder of systems offscreen and checks the picture and what it shows: the group and the
# offline system of the catalogue in the list, the root selected in the tree; then opened on the
# offline system (--open), whose list shows its feature folder; the rows of both with their icons.
#   root_screenshot_test.sh <zltbrowser> <regsvr> <list module> <root module> <catalogue module> <server module>
#                           <screenshot dir> <work dir>
set -eu
browser=$1 regsvr=$2 list=$3 root=$4 catalogue=$5 server=$6 out=$7 work=$8
tests=$(dirname "$0")
. "$tests/screenshot_env.sh"
offscreen_world "$work" "$(dirname "$catalogue")" "$out"
for module in "$list" "$root" "$server" "$catalogue"; do
  "$regsvr" "$(basename "$module")"
done

png="$out/zltbrowser-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems"' '"rows":[["Head office (offline)","Offline",""],["Branch offices"' \
  '"text":"My PABX systems","selected":true' '"row_icons":["system_offline.png","group.png"]'

system="$out/zltbrowser-root-system.png"
rm -f "$system" "$system.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --screenshot "$system"
test -s "$system"
check "$system.json" '"title":"My PABX systems - Head office (offline)"' '"rows":[["Test features"' \
  '"text":"Branch offices"' '"text":"Head office (offline)","selected":true' \
  '"row_icons":["feature_folder.png","feature_folder.png"]' \
  '"text":"My PABX systems","icon":"group_open.png"' '"text":"Branch offices","icon":"group.png"'
# Every row of the tree but the desktop draws its icon (the selected one is left out: see the script).
python3 "$tests/icon_cells.py" "$system" "My PABX systems" "Branch offices" "ZLT"

# A name the folder does not hold is refused: the picture is still drawn, with the refusal as a
# message box over the window, and the run ends at once with status 1.
rm -f "$work/x.png" "$work/x.png.json"
if timeout 10 "$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Nowhere" \
    --screenshot "$work/x.png" 2>"$work/err"; then
  echo "opened a folder that is not there"; exit 1
fi
grep -q "Nowhere: no such folder" "$work/err"
test -s "$work/x.png"
check "$work/x.png.json" '"title":"My PABX systems - Head office (offline)"' \
  '"boxes":[{"kind":"message","caption":"zltbrowser","text":"Nowhere: no such folder","buttons":["OK"],"answer":"OK"}]'

# Without the catalogue's class the root says so in a box, which the run draws, writes out and
# answers instead of waiting; the root cannot be opened further.
"$regsvr" -u "$(basename "$catalogue")" >/dev/null
nocat="$out/zltbrowser-root-no-catalogue.png"
rm -f "$nocat" "$nocat.json"
if timeout 10 "$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" \
    --screenshot "$nocat" 2>"$work/err"; then
  echo "opened a system without a catalogue"; exit 1
fi
grep -q 'message "My PABX systems": Class not registered \[OK\] answered OK' "$work/err"
test -s "$nocat"
check "$nocat.json" '"caption":"My PABX systems","text":"Class not registered","buttons":["OK"],"answer":"OK"' \
  '"text":"Head office (offline) cannot be opened: Class not registered (0x80040154)"'
echo "ok: $png $system $nocat"
