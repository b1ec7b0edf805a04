#!/bin/sh
# Draws zltbrowser offscreen opened on the test catalogue's offline system and "Call
# distribution" (--open steps as a user goes), and checks one bold tenant header row per tenant
# of the database with the variant names, and the column titles of the variants 1...9, 0.
#   screenshot_test.sh <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
set -eu
browser=$1 regsvr=$2 out=$3 work=$4
shift 4
tests=$(dirname "$0")/../../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"

png="$out/frvcallvariants-folder.png"
rm -f "$png" "$png.json"
"$browser" --root "{A307142C-06BD-11D3-AD86-00E02935D8C8}" --open "Head office (offline)" --open "Call distribution" \
  --screenshot "$png"
test -s "$png"
json=$(cat "$png.json")
case "$json" in
  *'"title":"My PABX systems - Call distribution"'*) ;;
  *) echo "not the call-variant folder: $json"; exit 1 ;;
esac
columns='"columns":["Type","Tel. no./subscriber'"'"'s name","Call type","Var. 1","Var. 2","Var. 3","Var. 4","Var. 5","Var. 6","Var. 7","Var. 8","Var. 9","Forw. var."]'
case "$json" in *"$columns"*) ;; *) echo "not the variant columns 1...9, 0: $json"; exit 1 ;; esac
# The offline database has one tenant section: its header row first and bold, a rule at its end.
case "$json" in *'"rows":[["Tenant:","Firma 1","Variant name:","Variante 1***",'*) ;; *) echo "no tenant header: $json"; exit 1 ;; esac
bold=$(printf '%s' "$json" | grep -o '"row_marks":\[[^]]*\]' | grep -o '"bold"' | wc -l)
test "$bold" -eq 1 || { echo "$bold bold rows, one tenant: $json"; exit 1; }
case "$json" in *'"row_marks":["bold",'*'"rule"]'*) ;; *) echo "no bold header and rule: $json"; exit 1 ;; esac
echo "ok: $png shows the call variants of the offline system"
