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

# on_xvfb <script> <its arguments...>: runs the script on an X server of the test kit's (a display
# of its own, bounded, watched), where xdotool drives it; skipped (77) without Xvfb or xdotool.
# Returns where the script already runs there.
on_xvfb() {
  if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "Xvfb or xdotool is not installed: skipped"
    exit 77
  fi
  [ -n "${UNDER_XVFB_SERVER_PID:-}" ] || exec sh "$tests/../../../platform/qtui/tests/under_xvfb.sh" sh "$@"
}

# window <title pattern>: waits (20 s at most) until a window with that title shows and gives it
# the keyboard, as a window manager gives a new window the focus; else the caller's fail.
window() {
  shown=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1) || true
  [ -n "$shown" ] || fail "no window \"$1\" showed"
  xdotool windowfocus --sync "$shown"
}
