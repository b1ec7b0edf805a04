#!/bin/sh
# Registers a plug-in module with regsvr and checks every folder class of its class table (the
# rows with a list key), as registration_test.sh checks one: the class key with its name and
# Attributes, the value in its list, and nothing left after regsvr -u.
# Usage: class_table_test.sh <regsvr> <module> <python> <gen_classes.py> <classes.tsv> <res.tsv>
set -u
regsvr=$1 module=$2 python=$3 gen=$4 table=$5 res=$6
rows=$("$python" "$gen" --registered "$table" "$res") || exit 1
[ -n "$rows" ] || { echo "no folder class in $table"; exit 1; }
# Tabs are whitespace to read, which would fold an empty cell away: the cells are split at '|'.
status=0
while IFS='|' read -r clsid name attributes list; do
  sh "$(dirname "$0")/registration_test.sh" "$regsvr" "$module" "$clsid" "$name" "$attributes" "$list" || status=1
done <<ROWS
$(printf '%s\n' "$rows" | tr '\t' '|')
ROWS
exit $status
