#!/bin/sh
# Registers one module with regsvr into fresh hives, checks the keys and values it writes, then
# unregisters it and checks what it leaves behind. Each module's test names its expectations:
# Usage: registration_test.sh <regsvr> <module> <option>...
#   --after <module>              register this module first (the modules it sits beside)
#   --restored hkcr|hklm          after unregistering, the hive is byte for byte what it was
#                                 before registering
#   --value hkcr|hklm <key> <v>   after registering, the line <v> stands under the line <key>
#   --no-value hkcr|hklm <key> <v>  after registering, no line under <key> starts with <v>
#   --gone hkcr|hklm <text>       after unregistering, <text> is nowhere in the hive
# Keys and values are given as the hive files spell them, e.g. 'K "CLSID\\{...}"', 'V "" sz "Name"'.
set -u
regsvr=$1 module=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data" "$dir/config"
export OSTIVA_MODULE_DIR="$(dirname "$module")" OSTIVA_DATA_DIR="$dir/data" XDG_CONFIG_HOME="$dir/config"
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}
hive() {
  case $1 in
  hkcr | hklm) echo "$dir/data/$1.reg" ;;
  *) echo "registration_test.sh: unknown hive '$1'" >&2 && exit 2 ;;
  esac
}
# Whether a line under key $2 in file $1 equals $3 (or, with $4 = prefix, starts with it).
under() {
  K="$2" V="$3" P="${4:-}" awk '$0 == ENVIRON["K"] {inside = 1; next} /^K / {inside = 0}
    inside && (ENVIRON["P"] == "" ? $0 == ENVIRON["V"] : index($0, ENVIRON["V"]) == 1) {found = 1}
    END {exit !found}' "$1"
}
# Runs the options of one stage over the arguments; unknown options stop the test.
stage() {
  s=$1
  shift
  while [ $# -gt 0 ]; do
    case $1 in
    --after)
      [ "$s" = before ] && { "$regsvr" "$(basename "$2")" >/dev/null || fail "regsvr $2"; }
      shift 2 ;;
    --restored)
      h=$(hive "$2") || exit 2
      [ "$s" = snapshot ] && cp "$h" "$dir/$2.before"
      [ "$s" = unregistered ] && { cmp "$dir/$2.before" "$h" || fail "$2 differs after unregistering"; }
      shift 2 ;;
    --value)
      h=$(hive "$2") || exit 2
      [ "$s" = registered ] && { under "$h" "$3" "$4" || fail "$h: $4 not under $3"; }
      shift 4 ;;
    --no-value)
      h=$(hive "$2") || exit 2
      [ "$s" = registered ] && under "$h" "$3" "$4" prefix && fail "$h: $4 under $3"
      shift 4 ;;
    --gone)
      h=$(hive "$2") || exit 2
      [ "$s" = unregistered ] && grep -qF -- "$3" "$h" && fail "$2 still holds $3"
      shift 3 ;;
    *)
      echo "registration_test.sh: unknown option '$1'" >&2
      exit 2 ;;
    esac
  done
}

stage before "$@"
stage snapshot "$@"
"$regsvr" "$(basename "$module")" || fail "regsvr $(basename "$module")"
stage registered "$@"
"$regsvr" -u "$(basename "$module")" || fail "regsvr -u $(basename "$module")"
stage unregistered "$@"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit "$failures"
