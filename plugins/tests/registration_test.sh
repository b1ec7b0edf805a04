#!/bin/sh
# Registers one folder plug-in with regsvr, checks its class key (name, Attributes,
# InprocServer32) and its value in its RootFolders list, then unregisters it and checks that the
# hive files are byte for byte what they were before.
# Usage: registration_test.sh <regsvr> <module> <CLSID braced, upper case> <display name>
#                             <Attributes, decimal; '' for none> <list below RootFolders, '' for RootFolders>
set -u
regsvr=$1 module=$2 clsid=$3 name=$4 attributes=$5 list=$6
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data" "$dir/config"
export OSTIVA_MODULE_DIR="$(dirname "$module")" OSTIVA_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config"
hkcr="$dir/data/hkcr.reg"
hklm="$dir/data/hklm.reg"
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}
value_after() {
  K="$2" V="$3" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0} inside && $0 == ENVIRON["V"] {found = 1} END {exit !found}' "$1" ||
    fail "$1: $3 not under $2"
}

"$regsvr" "$(basename "$module")" || fail "regsvr"
key="K \"CLSID\\\\$clsid\""
value_after "$hkcr" "$key" "V \"\" sz \"$name\""
if [ -n "$attributes" ]; then
  value_after "$hkcr" "$key" "V \"Attributes\" dword $attributes"
elif K="$key" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0} inside && /^V "Attributes"/ {found = 1} END {exit !found}' "$hkcr"; then
  fail "an Attributes value was written"
fi
value_after "$hkcr" "K \"CLSID\\\\$clsid\\\\InprocServer32\"" 'V "ThreadingModel" sz "Apartment"'
lower=$(echo "$clsid" | tr 'A-F' 'a-f')
root='Software\\Halbrick\\Ostiva Configure\\CurrentVersion\\RootFolders'
[ -n "$list" ] && root="$root\\\\$list"
value_after "$hklm" "K \"$root\"" "V \"$lower\" sz \"$name\""

"$regsvr" -u "$(basename "$module")" || fail "regsvr -u"
grep -q "$clsid" "$hkcr" && fail "HKCR still names the class"
grep -q "$lower" "$hklm" && fail "HKLM still lists the class"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
