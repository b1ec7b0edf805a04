#!/bin/sh
# Draws zltbrowser offscreen opened on module 3 of frame 1 of the test catalogue's offline system
# (--open steps as a user goes: the system, Hardware, Frame 1, the module) and checks that the
# list shows one port row per access the frame lists for the module, with the columns of an
# analogue subscriber module. Then the user's hive says ShowAccesses 0 and a new run of the
# program shows the module without port rows: the switch is read when the program starts.
#   module_screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

# The number of accesses of module 3, as the frame lists it.
frame="$work/frame1.png"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Hardware \
  --open "Frame 1" --screenshot "$frame" >/dev/null
accesses=$(grep -o '\["M3","[^"]*","[^"]*","[0-9]*"' "$frame.json" | sed 's/.*,"\([0-9]*\)"$/\1/')
test -n "$accesses" || { echo "module 3 not listed in frame 1"; cat "$frame.json"; exit 1; }

png="$out/frvhardware-module3.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Hardware \
  --open "Frame 1" --open "M3 WS-A16" --screenshot "$png" >/dev/null
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - M3 WS-A16"'*'"columns":["Object","Status","Name","Type of terminal"]'*) ;;
  *) echo "not module 3 with its columns: $json"; exit 1 ;;
esac
shown=$(printf '%s' "$json" | grep -o '\["Access [0-9]*",' | wc -l)
if [ "$shown" -ne "$accesses" ]; then
  echo "the module shows $shown port rows, the frame lists $accesses accesses"; exit 1
fi

# The user's choice in the hive: no port rows in the next run.
hive="$XDG_CONFIG_HOME/ostiva/hkcu.reg"
grep -q 'CurrentVersion\\\\Hardware"$' "$hive" || { echo "no Hardware key in $hive"; exit 1; }
sed -i 's/^\(K ".*CurrentVersion\\\\Hardware"\)$/\1\nV "ShowAccesses" dword 0/' "$hive"
off="$out/frvhardware-module3-no-accesses.png"
rm -f "$off" "$off.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Hardware \
  --open "Frame 1" --open "M3 WS-A16" --screenshot "$off" >/dev/null
rows=$(grep -o '"rows":\[[^]]*' "$off.json" | grep -o '\["Access' | wc -l || true)
if [ "$rows" -ne 0 ]; then
  echo "port rows shown with ShowAccesses 0: $(cat "$off.json")"; exit 1
fi
grep -q '"ShowAccesses" dword 0' "$hive" || { echo "the switch was lost from $hive"; exit 1; }
grep -q 'Hardware\\\\Streams\\\\M4"$' "$hive" || { echo "no view state of the module type in $hive"; exit 1; }
echo "ok: $png shows the $accesses accesses of module 3; with ShowAccesses 0 none"
