# Sourced by the screenshot tests after they set $tests to this folder.
# offscreen_world <work dir> <module dir> <screenshot dir>: a private world below the work dir for
# zltbrowser drawn offscreen: fresh hives, data, configuration and runtime folders.
offscreen_world() {
  rm -rf "$1"
  mkdir -p "$1/data" "$1/config" "$1/runtime" "$1/data-home" "$3"
  chmod 700 "$1/runtime"
  export OSTIVA_MODULE_DIR="$2" OSTIVA_DATA_DIR="$1/data" XDG_CONFIG_HOME="$1/config"
  export XDG_RUNTIME_DIR="$1/runtime" XDG_DATA_HOME="$1/data-home" QT_QPA_PLATFORM=offscreen
  # See qt_exit.lsan.supp: a block Qt Core keeps at the end of an offscreen run.
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tests/qt_exit.lsan.supp"
  unset DISPLAY WAYLAND_DISPLAY || true
}

# registered_world <work dir> <screenshot dir> <regsvr> <module>...: offscreen_world with the
# given modules registered (the first module's folder is the module folder).
registered_world() {
  _rw_work=$1 _rw_out=$2 _rw_regsvr=$3
  shift 3
  offscreen_world "$_rw_work" "$(dirname "$1")" "$_rw_out"
  for _rw_module in "$@"; do
    "$_rw_regsvr" "$(basename "$_rw_module")" >/dev/null
  done
}

# check <json file> <text>...: the picture's description holds every text.
check() {
  file=$1
  shift
  json=$(cat "$file")
  for want in "$@"; do
    case "$json" in
      *"$want"*) ;;
      *) echo "missing from $file: $want"; echo "$json"; exit 1 ;;
    esac
  done
}
