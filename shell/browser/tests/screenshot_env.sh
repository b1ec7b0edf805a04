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

# ended <status>: waits (30 s at most) for the program started last ($pid) to end with that
# status; else the caller's fail.
ended() {
  timeout 30 tail --pid="$pid" -s 0.1 -f /dev/null || fail "the program did not end"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = "$1" ] || fail "the program ended with status $status, not $1"
}

# run_verb <ProgID> <verb> <file> <log>: the verb's command as regsvr registered it (read with
# reg, %1 the file) started in the background as a file manager starts it; its pid in $pid.
run_verb() {
  _rv_command=$(reg get "HKCR\\$1\\shell\\$2\\command" "")
  python3 -c 'import os, shlex, sys
args = [a.replace("%1", sys.argv[2]) for a in shlex.split(sys.argv[1])]
os.execvp(args[0], args)' "$_rv_command" "$3" >"$4" 2>&1 &
  pid=$!
}

# zip_file <archive> <name> <text>: an archive holding one file.
zip_file() {
  python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z: z.writestr(sys.argv[2], sys.argv[3])' "$@"
}

# online_catalogue <name>: the user's catalogue of systems ($XDG_DATA_HOME) with one online
# system of that name at 127.0.0.1.
online_catalogue() {
  mkdir -p "$XDG_DATA_HOME/Halbrick/Tessavo/ZLT"
  cat >"$XDG_DATA_HOME/Halbrick/Tessavo/ZLT/systems.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<systemstore id="_00000000-0000-0000-0000-000000000000">
  <system id="_5E1F0219-0000-4000-8000-000000000001" conntype="ethernet" parent="_00000000-0000-0000-0000-000000000000">
    <name>$1</name>
    <ethernetparam><ipaddr>127.0.0.1</ipaddr></ethernetparam>
  </system>
</systemstore>
XML
}

# x_lsan_suppressions <work dir>: the leak checker of a run in real X windows waives the blocks of
# Qt Core's offscreen end and of the X platform's system libraries (one file: it reads one).
x_lsan_suppressions() {
  cat "$tests/qt_exit.lsan.supp" "$tests/../../../platform/qtui/tests/x11.lsan.supp" >"$1/lsan.supp"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$1/lsan.supp"
}
