# The set-up of the desktop's run (sourced by scripts/run desktop and by the tests that start the
# desktop as a user does): the shell's modules and every plug-in module built so far (the build's
# desktop_modules.txt) registered into the hives of the user's data directory, and on first use a
# catalogue of systems with one offline system of release 6.2, whose configuration database is made
# and seeded when it is first opened. A module is registered again only when its file, regsvr or
# the hives changed since the last set-up.
#
# desktop_setup <build dir>: exports OSTIVA_MODULE_DIR and OSTIVA_DATA_DIR and prepares both.
# A data folder that is not the user's own (or lies below another account's folder) is refused in
# words before anything is written (status 2).
source "$(dirname "${BASH_SOURCE[0]}")/private-dir.sh"
desktop_setup() {
  local build="$1"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/Halbrick/Tessavo"
  export OSTIVA_MODULE_DIR="$build/lib"
  export OSTIVA_DATA_DIR="$data/desktop"
  # The data folders hold the user's systems and settings: the user's alone whatever the umask.
  private_data_dir "$build" "$OSTIVA_DATA_DIR" "scripts/run desktop" || return 2
  private_data_dir "$build" "$data/ZLT" "scripts/run desktop" || return 2
  # The modules: the shell's own and every plug-in module built with a class table, as the build
  # lists them (desktop_modules.txt); the models and fixtures it leaves out (desktop_left_out.txt)
  # leave the user's run. A module of the list that is not built is not registered.
  local list="$build/desktop_modules.txt" module
  if [ ! -r "$list" ]; then
    echo "desktop_setup: $list is missing: configure the build first" >&2
    return 1
  fi
  # Only what changed since the last set-up is registered again: the stamp beside the hives lists
  # each module handled with its file's time, size and inode, under a first line naming regsvr's
  # file and the class hive as they were then. Another regsvr, a hive written by anything else
  # (or gone) or another module folder makes every module be registered again.
  local stamp="$OSTIVA_DATA_DIR/registered-modules.txt" line
  local -A known=()
  _desktop_signature() { stat -L -c '%y %s %i' "$1" 2>/dev/null || echo missing; }
  _desktop_stamp_head() {
    echo "regsvr $(_desktop_signature "$build/bin/regsvr") | hkcr $(_desktop_signature "$OSTIVA_DATA_DIR/hkcr.reg") | lib $build/lib"
  }
  if [ -r "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$(_desktop_stamp_head)" ]; then
    while IFS=$'\t' read -r module line; do
      [ -n "$module" ] && known["$module"]=$line
    done < <(tail -n +2 "$stamp")
  fi
  local -a handled=()
  if [ -r "$build/desktop_left_out.txt" ]; then
    while IFS= read -r module; do
      [ -n "$module" ] && [ -e "$build/lib/$module" ] || continue
      line=$(_desktop_signature "$build/lib/$module")
      handled+=("-$module"$'\t'"$line")
      [ "${known["-$module"]:-}" = "$line" ] && continue
      "$build/bin/regsvr" -u "$module" >/dev/null 2>&1 || true
    done <"$build/desktop_left_out.txt"
  fi
  while IFS= read -r module; do
    [ -n "$module" ] && [ -e "$build/lib/$module" ] || continue
    line=$(_desktop_signature "$build/lib/$module")
    handled+=("$module"$'\t'"$line")
    [ "${known["$module"]:-}" = "$line" ] && continue
    "$build/bin/regsvr" "$module" || { rm -f "$stamp"; return 1; }
  done <"$list"
  { _desktop_stamp_head && printf '%s\n' "${handled[@]}"; } | (umask 077 && cat >"$stamp.new") && mv -f "$stamp.new" "$stamp"
  local store="$data/ZLT/systems.xml"
  if [ ! -e "$store" ]; then
    local id zero=_00000000-0000-0000-0000-000000000000
    id=$(tr a-f A-F </proc/sys/kernel/random/uuid)
    (umask 077 && cat >"$store") <<XML
<?xml version="1.0" encoding="UTF-8"?>
<systemstore id="$zero">
  <system id="_$id" conntype="offline" parent="$zero">
    <name>Offline system</name>
    <offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum><systemtype>1</systemtype>
      <version><major>6</major><minor>2</minor></version></offlineparam>
  </system>
</systemstore>
XML
  fi
}
