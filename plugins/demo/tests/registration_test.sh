#!/bin/sh
# Registers the demo plug-in with regsvr into hives that hold the list view and root modules,
# checks the keys it writes (class keys, the desktop junction, the Attributes value), then
# unregisters it and checks that the hive files are byte for byte what they were before.
# Usage: registration_test.sh <regsvr> <demo module> <other module>...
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

for other in "$@"; do "$regsvr" "$(basename "$other")" >/dev/null || fail "regsvr $other"; done
cp "$hkcr" "$dir/hkcr.before"
cp "$hklm" "$dir/hklm.before"

"$regsvr" "$(basename "$module")" || fail "regsvr demo"
folder='CLSID\\{5A1D0001-7E57-4D00-8A00-0000000000D1}'
archive='CLSID\\{5A1D0002-7E57-4D00-8A00-0000000000D2}'
value_after "$hkcr" "K \"$folder\"" 'V "" sz "Demo Folder"'
value_after "$hkcr" "K \"$folder\"" 'V "Attributes" dword 2818572288'
value_after "$hkcr" "K \"$folder\\\\ShellFolder\"" 'V "Attributes" dword 2818572288'
value_after "$hkcr" "K \"$folder\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
value_after "$hkcr" "K \"$archive\"" 'V "" sz "Demo Archive Folder"'
value_after "$hkcr" "K \"$archive\"" 'V "Attributes" dword 671088640'
value_after "$hklm" 'K "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\{5A1D0001-7E57-4D00-8A00-0000000000D1}"' \
  'V "" sz "Demo Folder"'

"$regsvr" -u "$(basename "$module")" || fail "regsvr -u demo"
cmp "$dir/hkcr.before" "$hkcr" || fail "HKCR differs after unregistering"
cmp "$dir/hklm.before" "$hklm" || fail "HKLM differs after unregistering"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
