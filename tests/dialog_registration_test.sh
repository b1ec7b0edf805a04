#!/bin/sh
# Registers a dialog module with regsvr, checks the keys of its class (name, default icon when it
# has one, in-process server, no folder list entry), then unregisters it and checks that the hive
# files are byte for byte what they were before.
# Usage: dialog_registration_test.sh <regsvr> <module> <class id> <class name> [<icon: 1 (default) or 0>]
set -u
regsvr=$1 module=$2 clsid=$3 name=$4 icon=${5:-1}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data" "$dir/config"
export OSTIVA_MODULE_DIR="$(dirname "$module")" OSTIVA_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config"
hkcr="$dir/data/hkcr.reg"
hklm="$dir/data/hklm.reg"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
value_after() {
  K="$2" V="$3" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0} inside && index($0, ENVIRON["V"]) == 1 {found = 1} END {exit !found}' "$1" ||
    fail "$1: $3 not under $2"
}

# The hives as a fresh installation has them: the shared CLSID key stays after unregistering.
printf 'OSTIVA-REGISTRY 1\nK "CLSID"\n' >"$hkcr"
printf 'OSTIVA-REGISTRY 1\n' >"$hklm"
cp "$hkcr" "$dir/hkcr.before"
cp "$hklm" "$dir/hklm.before"

"$regsvr" "$(basename "$module")" || fail "regsvr $module"
class="CLSID\\\\{$clsid}"
value_after "$hkcr" "K \"$class\"" "V \"\" sz \"$name\""
if [ "$icon" = 1 ]; then
  value_after "$hkcr" "K \"$class\\\\DefaultIcon\"" 'V "" sz "'
else
  grep -q "$clsid}\\\\\\\\DefaultIcon" "$hkcr" && fail "the class has a default icon"
fi
value_after "$hkcr" "K \"$class\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
grep -q "$clsid" "$hklm" && fail "the dialog class is listed in HKLM"

"$regsvr" -u "$(basename "$module")" || fail "regsvr -u $module"
cmp "$dir/hkcr.before" "$hkcr" || fail "HKCR differs after unregistering"
cmp "$dir/hklm.before" "$hklm" || fail "HKLM differs after unregistering"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
