#!/bin/bash
# `scripts/run simulator` (on the programs built here, RUN_BUILT) as the README starts it, in
# network, mount and process namespaces of its own so that the machine's rpcbind is neither used
# nor disturbed:
# - its output piped into `head -1`: once head has its line and has gone, the simulator ends
#   within 5 s, with the rpcbind it started and that rpcbind's files (socket, lock, warm-start
#   files and their folder), saying nothing of the pipe's end; the same with its input closed
#   (`<&-`, served as /dev/null is);
# - its own port mapper answering its check late: said in words, status 1, nothing left running;
# - a simulator that ends by itself (its port mapper's port taken): its status said, status 1;
# - the script's stop after the simulator has ended signals no program that took its number.
# Needs root (for the namespaces) and rpcbind; skipped (77) without them.
# Usage: simulator_ends_test.sh <source dir> <build dir>
set -u
source_dir=$1 build=$2
source "$(dirname "${BASH_SOURCE[0]}")/own_rpcbind_namespace.sh"
# What is left of a run: its simulator, an rpcbind, that rpcbind's files.
left() {
  pidof telsim rpcbind
  ls -d /run/rpcbind.sock /run/rpcbind.lock /run/rpcbind 2>/dev/null
}
now() { date +%s%N; }

# 1 and 2. The output's reader goes: the simulator, its rpcbind and their files within 5 s.
for input in "a pipe held open" "closed"; do
  rm -f "$home/in" && mkfifo "$home/in"
  exec 4<>"$home/in"
  : >"$home/said"
  start=$(now)
  if [ "$input" = closed ]; then
    SIMULATOR_RPCBIND="$rpcbind" timeout 120 bash -c '"$1" simulator 4.0 <&- 2>>"$2" | { head -1 >"$2.first"; date +%s%N >"$2.gone"; }' \
      _ "$source_dir/scripts/run" "$home/said"
  else
    SIMULATOR_RPCBIND="$rpcbind" timeout 120 bash -c '"$1" simulator 4.0 <&4 2>>"$2" | { head -1 >"$2.first"; date +%s%N >"$2.gone"; }' \
      _ "$source_dir/scripts/run" "$home/said"
  fi
  ended=$(now)
  exec 4>&-
  grep -q "^telephone-system simulator, release 4.0" "$home/said.first" ||
    fail "input $input: the first line is not the simulator's: $(cat "$home/said.first" "$home/said")"
  grep -q "rpcbind was started\|started it on every address" "$home/said" ||
    grep -q "ended the port mapper (rpcbind) it had started" "$home/said" ||
    fail "input $input: no rpcbind was started, so none was ended: $(cat "$home/said")"
  gone=$(cat "$home/said.gone" 2>/dev/null || echo "$start")
  (((ended - gone) / 1000000 <= 5000)) ||
    fail "input $input: the command ended $(((ended - gone) / 1000000)) ms after its output's reader"
  [ -z "$(left)" ] || fail "input $input: left behind: $(left | tr '\n' ' ')"
  grep -q "Bad file descriptor" "$home/said" && fail "input $input: $(cat "$home/said")"
  # The reader's end is no error of the command's: it ends quietly.
  grep -q "Broken pipe" "$home/said" && fail "input $input: the reader's end was said: $(cat "$home/said")"
done

# 3. The simulator's own port mapper answers its check late: said so, status 1, nothing left.
status=0
SIMULATOR_RPCBIND=/bin/false SIMULATOR_TELSIM_OPTIONS="--portmapper-drop all" timeout 120 \
  "$source_dir/scripts/run" simulator 4.0 </dev/null >"$home/out" 2>"$home/said" || status=$?
[ "$status" -eq 1 ] || fail "late port mapper: status $status, not 1"
grep -q "the simulator's own port mapper on port 1111 did not answer its check in time" "$home/said" ||
  fail "late port mapper: not said: $(cat "$home/said")"
[ -z "$(left)" ] || fail "late port mapper: left behind: $(left | tr '\n' ' ')"

# 4. The simulator ends by itself (its port mapper's port is taken): its status said, status 1.
python3 -c 'import signal, socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 1111))
print("bound", flush=True); signal.pause()' >"$home/bound" &
holder=$!
for _ in $(seq 100); do grep -q bound "$home/bound" 2>/dev/null && break; sleep 0.05; done
status=0
SIMULATOR_RPCBIND=/bin/false timeout 120 "$source_dir/scripts/run" simulator 4.0 </dev/null >"$home/out" \
  2>"$home/said" || status=$?
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ "$status" -eq 1 ] || fail "ended by itself: status $status, not 1"
grep -q "the simulator ended before it served (status 4)" "$home/said" ||
  fail "ended by itself: its status not said: $(cat "$home/said")"

# 5. A simulator that ended and was collected is never signalled: the program that took its
# number meanwhile is left alone by the script's stop (in this process namespace, as root, the
# next number can be chosen). The taker blocks the signals and writes the first that comes; its
# SIGWINCH, sent after the stop, comes after a SIGTERM already pending.
taker_said="$home/taker"
# shellcheck disable=SC2016
taker='import os, signal, sys
wanted = {signal.SIGTERM, signal.SIGWINCH}
signal.signal(signal.SIGTERM, signal.SIG_DFL)
signal.pthread_sigmask(signal.SIG_BLOCK, wanted)
with open(sys.argv[1] + ".pid", "w") as f: f.write("%d\n" % os.getpid())
got = signal.sigwait(wanted)
with open(sys.argv[1], "w") as f: f.write(signal.Signals(got).name + "\n")'
(
  source "$source_dir/scripts/simulator.sh"
  sh -c 'exit 0' &
  SIMULATOR_PID=$!
  wait "$SIMULATOR_PID"
  for _ in $(seq 20); do
    rm -f "$taker_said.pid"
    echo $((SIMULATOR_PID - 2)) >/proc/sys/kernel/ns_last_pid
    (python3 -c "$taker" "$taker_said" &)
    timeout 20 sh -c 'until [ -s "$0" ]; do :; done' "$taker_said.pid"
    [ "$(cat "$taker_said.pid")" = "$SIMULATOR_PID" ] && break
    kill -KILL "$(cat "$taker_said.pid")"
  done
  [ "$(cat "$taker_said.pid")" = "$SIMULATOR_PID" ] || { echo "the number was not taken"; exit 1; }
  simulator_stop
  kill -WINCH "$(cat "$taker_said.pid")"
  timeout 20 sh -c 'until [ -s "$0" ]; do :; done' "$taker_said"
) || fail "a stop after the simulator's end: the number could not be taken"
[ "$(cat "$taker_said" 2>/dev/null)" = SIGWINCH ] ||
  fail "a stop after the simulator's end signalled the program that took its number: $(cat "$taker_said" 2>/dev/null)"

[ "$failures" -eq 0 ] && echo "the simulator's end: all cases passed"
exit $((failures > 0))
