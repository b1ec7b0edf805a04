#!/bin/sh
# Every template of every module uishot knows, drawn with the module's fixtures and checked:
# uishot --all --check for each module in one language. Fails when any module fails.
# usage: uishot_every_module.sh <uishot> <out dir> <lang>
uishot=$1 out=$2 lang=$3
mkdir -p "$out" || exit 1
modules=$("$uishot" --list-modules) || exit 1
[ -n "$modules" ] || { echo "uishot knows no module"; exit 1; }
failed=0
for m in $modules; do
  if ! "$uishot" --module "$m" --all --check --lang "$lang" --out "$out" >"$out/$m.log" 2>&1; then
    echo "FAIL $m:"; grep -v "XDG_RUNTIME_DIR" "$out/$m.log" | head -20
    failed=1
  fi
done
exit $failed
