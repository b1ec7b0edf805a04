#!/bin/sh
# Registers the list-view, root and test catalogue modules in fresh hives, draws zltbrowser on the
# root folder of systems offscreen and checks the picture and what it shows: the group and the
# offline system of the catalogue in the list, the root selected in the tree.
#   root_screenshot_test.sh <zltbrowser> <regsvr> <list module> <root module> <catalogue module>
#                           <screenshot dir> <work dir>
set -eu
browser=$1 regsvr=$2 list=$3 root=$4 catalogue=$5 out=$6 work=$7
rm -rf "$work"
mkdir -p "$work/data" "$work/config" "$work/runtime" "$out"
chmod 700 "$work/runtime"
export OSTIVA_MODULE_DIR="$(dirname "$catalogue")" OSTIVA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
# See qt_exit.lsan.supp: a block Qt Core keeps at the end of an offscreen run.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/qt_exit.lsan.supp"
unset DISPLAY WAYLAND_DISPLAY || true
for module in "$list" "$root" "$catalogue"; do
  "$regsvr" "$(basename "$module")"
done

png="$out/zltbrowser-root.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
for want in '"title":"My PABX systems"' '["Head office (offline)"' '["Branch offices"' \
    '"text":"My PABX systems","selected":true' '["Head office (offline)","Offline",""]'; do
  case "$json" in
    *"$want"*) ;;
    *) echo "missing from $png.json: $want"; echo "$json"; exit 1 ;;
  esac
done
echo "ok: $png"
