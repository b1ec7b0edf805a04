#!/bin/sh
# Every template of every module uishot knows, drawn with the module's fixtures and checked:
# uishot --all --check for each module in one language. Fails when any module fails. With
# --emptied, each fixture of each module draws every template it covers with the grids and lists
# it fills emptied, and each such drawing must fail the check (uishot --emptied). With --letters,
# Alt and each letter that names no enabled control is pressed in every field of every template
# (uishot --all --letters): none may change a field.
# usage: uishot_every_module.sh <uishot> <out dir> <lang> [--emptied|--letters]
uishot=$1 out=$2 lang=$3 mode=${4:-}
mkdir -p "$out" || exit 1
modules=$("$uishot" --list-modules) || exit 1
[ -n "$modules" ] || { echo "uishot knows no module"; exit 1; }
failed=0 drawn=0
for m in $modules; do
  if [ "$mode" = --emptied ]; then
    set -- --emptied
  elif [ "$mode" = --letters ]; then
    set -- --all --letters
  else
    set -- --all --check
  fi
  if ! "$uishot" --module "$m" "$@" --lang "$lang" --out "$out" >"$out/$m.log" 2>&1; then
    echo "FAIL $m:"; grep -v "XDG_RUNTIME_DIR" "$out/$m.log" | grep -v "though its fixture fills it" | head -20
    failed=1
  fi
  if [ "$mode" = --emptied ]; then
    n=$(sed -n 's/^uishot: .*: \([0-9]*\) drawings with their filled grids and lists emptied.*/\1/p' "$out/$m.log")
    drawn=$((drawn + ${n:-0}))
  fi
done
[ "$mode" = --emptied ] && echo "$drawn drawings with their filled grids and lists emptied"
if [ "$mode" = --emptied ] && [ "$drawn" -eq 0 ]; then
  echo "no fixture names a grid or list it fills"
  failed=1
fi
exit $failed
