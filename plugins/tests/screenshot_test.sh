#!/bin/sh
# Draws zltbrowser offscreen on the test catalogue's systems, opened as a user goes (--open steps),
# once per row of screenshots.tsv that names the case, and checks each picture's description.
#   screenshot_test.sh <case> <zltbrowser> <regsvr> <screenshot dir> <work dir> <module>...
# A row: case, picture file, the steps (" > " between them), then one check a cell:
#   text            the description holds the text
#   a ... b ... c   it holds the texts in this order
#   !text           it does not hold the text
#   =rows <picture> its rows are those of an earlier picture of the case (two roads, one list)
set -eu
name=$1 browser=$2 regsvr=$3 out=$4 work=$5
shift 5
here=$(dirname "$0")
tests=$here/../../shell/browser/tests
. "$tests/screenshot_env.sh"
registered_world "$work" "$out" "$regsvr" "$@"
root="{A307142C-06BD-11D3-AD86-00E02935D8C8}"
tab=$(printf '\t')
ifs=$IFS

rows_of() { sed -e 's/.*"rows":\[//' -e 's/\]\].*//' "$1"; }

# holds <json> <check>: the parts of a check, " ... " between them, in this order.
holds() {
  rest=$1 parts=$2
  while :; do
    part=${parts%%" ... "*}
    case "$rest" in *"$part"*) rest=${rest#*"$part"} ;; *) return 1 ;; esac
    [ "$part" = "$parts" ] && return 0
    parts=${parts#*" ... "}
  done
}

pictures=0
while IFS= read -r line; do
  case "$line" in "$name$tab"*) ;; *) continue ;; esac
  set -f
  IFS=$tab
  # shellcheck disable=SC2086
  set -- $line
  IFS=$ifs
  set +f
  picture=$2 steps=$3
  shift 3
  checks=$(printf '%s\t' "$@")
  png="$out/$picture"
  rm -f "$png" "$png.json"
  set -- --root "$root"
  while :; do
    step=${steps%%" > "*}
    set -- "$@" --open "$step"
    [ "$step" = "$steps" ] && break
    steps=${steps#*" > "}
  done
  "$browser" "$@" --screenshot "$png" </dev/null
  test -s "$png" || { echo "$name: no picture $png"; exit 1; }
  json=$(cat "$png.json")
  set -f
  IFS=$tab
  for check in $checks; do
    case "$check" in
      "!"*) if holds "$json" "${check#!}"; then echo "$name: $picture holds ${check#!}: $json"; exit 1; fi ;;
      "=rows "*)
        test "$(rows_of "$png.json")" = "$(rows_of "$out/${check#=rows }.json")" ||
          { echo "$name: $picture lists other rows than ${check#=rows }"; exit 1; } ;;
      *) holds "$json" "$check" || { echo "$name: $picture lacks $check: $json"; exit 1; } ;;
    esac
  done
  IFS=$ifs
  set +f
  pictures=$((pictures + 1))
  echo "ok: $png"
done <"$here/screenshots.tsv"
test "$pictures" -gt 0 || { echo "no row of screenshots.tsv names $name"; exit 1; }
