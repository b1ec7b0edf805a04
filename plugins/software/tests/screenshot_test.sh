#!/bin/sh
# Draws zltbrowser offscreen where a user goes: the offline system, which lists no software
# folder, and the online system's "Software" folder with the releases its server lists, the
# running one bold and the one loaded at the next restart in italics.
# Then the install verb's launcher without a display: ostiva-run says that one is needed, fails,
# and starts no wizard (the wizard on a display: shell/browser/tests/xvfb_file_verbs_test.sh).
#   screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"

offline="$out/frvsoftware-offline.png"
rm -f "$offline" "$offline.json"
"$browser" --root "$root" --open "Head office (offline)" --screenshot "$offline"
test -s "$offline"
if grep -q '\["Software"' "$offline.json"; then echo "the offline system lists Software: $(cat "$offline.json")"; exit 1; fi

png="$out/frvsoftware-releases.png"
rm -f "$png" "$png.json"
"$browser" --root "$root" --open "Branch offices" --open "Branch (online)" --open Software --screenshot "$png"
test -s "$png"
check "$png.json" '"title":"My PABX systems - Software"' '"columns":["Label","Date created","Comment"]' \
  '["R6.1.4100",' '"Spare issue"]' '["R6.2.4210",' '"Running issue"]' '["R6.2.4300",' '"Next issue"]' \
  '"row_icons":["release.png","release.png","release.png"]' '"row_marks":["","bold","italic"]'
launcher="$(dirname "$1")/../bin/ostiva-run"
[ -x "$launcher" ] || launcher="$(dirname "$browser")/ostiva-run"
trace="$work/launcher.trace"
if FRV_TRACE=ui:1 FRV_TRACE_FILE="$trace" "$launcher" frvsoftware FrvSwInstall "$work/my package.qys" 2>"$work/launcher.log"; then
  echo "the launcher ended as if it had run without a display"; exit 1
fi
grep -q "a display is needed to run FrvSwInstall" "$work/launcher.log" || { echo "no reason: $(cat "$work/launcher.log")"; exit 1; }
if grep -q 'Installation Wizard' "$trace" 2>/dev/null; then echo "the wizard ran: $(cat "$trace")"; exit 1; fi
echo "ok: $offline $png, the launcher refused without a display"
