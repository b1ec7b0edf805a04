#!/bin/sh
# The install verbs of .qys and .qyb run as registered, online, under a real X server in German:
# `scripts/run simulator` serves a telephone system on 127.0.0.1 (in network, mount and process
# namespaces of the test's own, so the machine's port mapper is neither used nor disturbed), the
# real catalogue lists it, and the verb's log-on is typed through X with the simulator's login;
# the file's wizard then shows, Escape ends the run with status 0, and nothing reached the
# system's files. Skipped (77) without Xvfb, xdotool, root or namespaces.
#   xvfb_online_verbs_test.sh <source dir> <build dir>
set -u
source_dir=$1 build=$2
tests=$source_dir/shell/browser/tests
. "$tests/screenshot_env.sh"
on_xvfb "$0" "$@"
display=$DISPLAY
. "$source_dir/tests/own_rpcbind_namespace.sh"
. "$source_dir/tests/bounded_wait.sh"
[ "$failures" = 0 ] || exit 1
set -e
work=$home/desktop
offscreen_world "$work" "$build/lib" "$work/pictures"
export DISPLAY="$display" PATH="$build/bin:$PATH" XDG_DATA_HOME="$home/data" LANG=de_DE.UTF-8
unset QT_QPA_PLATFORM
x_lsan_suppressions "$work"
for module in libfrvlistpane.so libfrvtop.so libtelvo3.so libfrvsystems.so libfrvsignon2.so libfrvsoftware.so \
  libfrvbackup.so; do
  regsvr "$module" >/dev/null
done
fail() {
  echo "$1"
  echo "--- program:"; cat "$work/run.log" 2>/dev/null || true
  echo "--- simulator:"; cat "$home/said" 2>/dev/null || true
  exit 1
}

# The simulator of release 6.2, as a person starts it.
mkfifo "$home/in" "$home/out"
"$source_dir/scripts/run" simulator 6.2 <"$home/in" >"$home/out" 2>&1 &
simulator_pid=$!
exec 4>"$home/in" 5<"$home/out"
: >"$home/said"
started=
while IFS= read -r -t 60 line <&5; do
  printf '%s\n' "$line" >>"$home/said"
  case "$line" in "Ctrl-C stops the simulator"*) started=1; break ;; esac
done
[ -n "$started" ] || fail "the simulator did not start"
# Its output is read on, so that it never waits on a full pipe.
cat <&5 >>"$home/said" &
files=$XDG_DATA_HOME/Halbrick/Tessavo/simulator-6.2/db/files
# The system's own files (releases, data versions) as the simulator keeps them.
listing() { find "$files" -type f -exec md5sum {} + 2>/dev/null | sort; }

online_catalogue Simulator
package="$work/mein Paket.qys" backup="$work/meine Sicherung.qyb"
zip_file "$package" release.ini "[neutral]
date=1700000000
type=0
[de]
label=R2.4100"
zip_file "$backup" backup.ini "[neutral]
date=1700000000
label=Montag"

pid=
# online <ProgID> <file> <wizard title pattern>: the verb as registered, logged on as a person
# logs on, the wizard cancelled.
online() {
  before=$(listing)
  run_verb "$1" install "$2" "$work/run.log"
  window "^Anmeldung$"
  xdotool type "admin"
  xdotool key Tab
  xdotool type "$TELSIM_PASSWORD"
  xdotool key Return
  window "$3"
  xdotool key Escape
  ended 0
  [ "$(listing)" = "$before" ] || fail "$1: the wizard's Cancel changed the system's files"
}
online Tessavo.Software "$package" "^Installations-Assistent$"
online Tessavo.Backup "$backup" "bertragungs-Assistent$"
# The simulator ends as a service manager ends it, before its folder goes.
kill -TERM "$simulator_pid"
wait_ended "$simulator_pid" 30 "the simulator, told to stop (SIGTERM)," || true
[ "$failures" = 0 ] || exit 1
echo "online file verbs under Xvfb: ok"
