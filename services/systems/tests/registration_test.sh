#!/bin/sh
# Registers frvsystems with regsvr into hives that hold the root and list-view modules, checks
# the keys it writes (class key, server, ProgIDs, type library), then unregisters it and checks
# that the hive files are byte for byte what they were before.
# Usage: registration_test.sh <regsvr> <frvsystems module> <other module>...
set -u
regsvr=$1 module=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data" "$dir/config"
export OSTIVA_MODULE_DIR="$(dirname "$module")" OSTIVA_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config"
hkcr="$dir/data/hkcr.reg"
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

"$regsvr" "$(basename "$module")" || fail "regsvr frvsystems"
class='CLSID\\{A3071431-06BD-11D3-AD86-00E02935D8C8}'
value_after "$hkcr" "K \"$class\"" 'V "" sz "SystemStore Class"'
value_after "$hkcr" "K \"$class\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
value_after "$hkcr" "K \"$class\\\\ProgID\"" 'V "" sz "Frvsystems.SystemStore.1"'
value_after "$hkcr" "K \"$class\\\\VersionIndependentProgID\"" 'V "" sz "Frvsystems.SystemStore"'
value_after "$hkcr" "K \"$class\\\\TypeLib\"" 'V "" sz "{A307142D-06BD-11D3-AD86-00E02935D8C8}"'
value_after "$hkcr" 'K "Frvsystems.SystemStore\\CurVer"' 'V "" sz "Frvsystems.SystemStore.1"'

"$regsvr" -u "$(basename "$module")" || fail "regsvr -u frvsystems"
cmp "$dir/hkcr.before" "$hkcr" || fail "HKCR differs after unregistering"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
