#!/bin/sh
# Registers frvhardware with regsvr into fresh hives (after the modules it sits beside), checks
# the keys it writes: the root folder's class with its name, description, icons and server, and
# the RootFolders value "Hardware" without Offline or Online values; then unregisters it and
# checks that the hive files are byte for byte what they were before: the RootFolders key that
# the registration made goes with the value, as nothing else is listed there.
# Usage: registration_test.sh <regsvr> <frvhardware module> <other module>...
set -u
regsvr=$1 module=$2
shift 2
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
  K="$2" V="$3" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0} inside && $0 == ENVIRON["V"] {found = 1} END {exit !found}' "$1" ||
    fail "$1: $3 not under $2"
}
no_value_after() {
  K="$2" V="$3" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0} inside && index($0, ENVIRON["V"]) == 1 {found = 1} END {exit found}' "$1" ||
    fail "$1: $3 under $2"
}

for other in "$@"; do "$regsvr" "$(basename "$other")" >/dev/null || fail "regsvr $other"; done
touch "$hkcr" "$hklm"
cp "$hkcr" "$dir/hkcr.before"
cp "$hklm" "$dir/hklm.before"

"$regsvr" "$(basename "$module")" || fail "regsvr frvhardware"
folder='CLSID\\{A3071332-06BD-11D3-AD86-00E02935D8C8}'
value_after "$hkcr" "K \"$folder\"" 'V "" sz "Hardware"'
value_after "$hkcr" "K \"$folder\"" 'V "Description" sz "Contains the hardware objects of the PABX system."'
value_after "$hkcr" "K \"$folder\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
grep -q "libfrvhardware.so,0" "$hkcr" || fail "no DefaultIcon <module>,0"
grep -q "libfrvhardware.so,1" "$hkcr" || fail "no OpenFolderIcon <module>,1"
for name in Offline Online RequiredTelvoVersion RequiredTelvoVersionMax; do
  no_value_after "$hkcr" "K \"$folder\"" "V \"$name\""
done
grep -qi 'V "{A3071332-06BD-11D3-AD86-00E02935D8C8}" sz "Hardware"' "$hklm" || fail "no RootFolders value"
grep -B3 -i 'V "{A3071332-06BD-11D3-AD86-00E02935D8C8}"' "$hklm" | grep -q 'RootFolders"$' || fail "the value is not under RootFolders"
# The dialog classes other plug-ins create by class id: a name and an apartment server each.
for entry in "A307136B:FrvEgDialog" "A3071367:FrvFixedPartDialog" "A30713F0:FrvRPPortDialog"; do
  class="CLSID\\\\{${entry%%:*}-06BD-11D3-AD86-00E02935D8C8}"
  value_after "$hkcr" "K \"$class\"" "V \"\" sz \"${entry#*:} Class\""
  value_after "$hkcr" "K \"$class\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
done

"$regsvr" -u "$(basename "$module")" || fail "regsvr -u frvhardware"
cmp "$dir/hkcr.before" "$hkcr" || fail "HKCR differs after unregistering"
grep -qi 'V "{A3071332-06BD-11D3-AD86-00E02935D8C8}"' "$hklm" && fail "the RootFolders value is still there"
grep -q 'RootFolders"$' "$hklm" && fail "the empty RootFolders key stayed"
cmp "$dir/hklm.before" "$hklm" || fail "HKLM differs after unregistering"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
