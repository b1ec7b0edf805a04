#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and then on its
# "Hardware" folder (--open steps as a user goes), and checks that the list shows exactly the
# frames that offline-db prints for the system's database folder.
#   screenshot_test.sh <zltbrowser> <regsvr> <offline-db> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 offlinedb=$3 out=$4 work=$5
shift 5
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

png="$out/frvhardware-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Hardware \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Hardware"'*) ;;
  *) echo "not the hardware folder: $json"; exit 1 ;;
esac

# The frames of the same database, as the example program lists them.
db="$XDG_DATA_HOME/Halbrick/Tessavo/{5A1D0046-7E57-4D00-8A00-000000000002}"
"$offlinedb" "$db" >"$work/frames.txt"
expected=$(sed -n 's/^  frame \([0-9]*\)$/\1/p' "$work/frames.txt")
test -n "$expected"
count=0
for n in $expected; do
  count=$((count + 1))
  case "$json" in
    *"[\"Frame $n\","*) ;;
    *) echo "frame $n missing from $png.json"; echo "$json"; exit 1 ;;
  esac
done
shown=$(printf '%s' "$json" | grep -o '\["Frame [0-9]*",' | wc -l)
if [ "$shown" -ne "$count" ]; then
  echo "the list shows $shown frames, offline-db prints $count"; exit 1
fi

# Frame 1: one row per module line of offline-db ("frame 1 slot S type T"), the rest free slots.
frame="$out/frvhardware-frame1.png"
rm -f "$frame" "$frame.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open Hardware \
  --open "Frame 1" --screenshot "$frame"
test -s "$frame"
json=$(cat "$frame.json")
modules=$(sed -n 's/^  frame 1 slot \([0-9]*\) type [0-9]*$/\1/p' "$work/frames.txt")
test -n "$modules"
mcount=0
for s in $modules; do
  mcount=$((mcount + 1))
  case "$json" in
    *"[\"M$s\","*) ;;
    *) echo "module in slot $s missing from $frame.json"; echo "$json"; exit 1 ;;
  esac
done
shown=$(printf '%s' "$json" | grep -o '\["M[0-9]*",' | wc -l)
if [ "$shown" -ne "$mcount" ]; then
  echo "the frame shows $shown modules, offline-db prints $mcount"; exit 1
fi
free=$(printf '%s' "$json" | grep -o '\["Slot [0-9]*",' | wc -l)
test "$free" -gt 0 || { echo "no free slot listed"; exit 1; }
for s in $modules; do
  case "$json" in
    *"[\"Slot $s\","*) echo "slot $s listed as free and as a module"; exit 1 ;;
  esac
done
echo "ok: $png lists the $count frame(s) offline-db prints; $frame its $mcount module(s) and $free free slot(s)"
