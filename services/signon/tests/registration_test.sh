#!/bin/sh
# Registers frvsignon2 with regsvr, checks its class key, then unregisters it and checks that
# nothing of it is left.
# Usage: registration_test.sh <regsvr> <frvsignon2 module>
set -u
regsvr=$1 module=$2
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
"$regsvr" "$(basename "$module")" || fail "regsvr frvsignon2"
grep -q 'CLSID\\\\{A3071428-06BD-11D3-AD86-00E02935D8C8}' "$hkcr" || fail "no class key"
grep -q '"ConnectionManager Class"' "$hkcr" || fail "no class name"
"$regsvr" -u "$(basename "$module")" || fail "regsvr -u frvsignon2"
grep -q 'A3071428' "$hkcr" && fail "class key left after unregistering"
[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
