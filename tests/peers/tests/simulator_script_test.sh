#!/bin/bash
# scripts/run simulator's start (scripts/simulator.sh) in a private network and mount namespace
# of its own (a fresh loopback, its own /run), so that the machine's port mapper is neither
# used nor disturbed. Each case starts the simulator as the script does and asks the port
# mapper the script names as the desktop does (GETPORT of each version): it must answer the
# simulator's program port.
#   - stale warm-start files of an rpcbind that ended (naming a simulator that is gone): the
#     script's rpcbind holds the new registration;
#   - rpcbind that cannot start: the simulator's own port mapper on 1111, said so;
#   - the simulator's own port mapper lists itself (100000) and the program, read by rpcinfo -p;
#   - the simulator's port-mapper test run beside the script's simulator leaves its registration.
# The script runs with its input from /dev/null, as in the background or as a service: the
# simulator serves until it is stopped.
# Needs root (or unshare's user namespaces) and rpcbind/rpcinfo; skipped (77) without them.
# Usage: simulator_script_test.sh <source dir> <build dir>
set -u
source_dir=$1 build=$2

if [ "${SIMULATOR_TEST_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for its own network namespace"; exit 77; }
  command -v unshare >/dev/null && command -v rpcinfo >/dev/null && command -v ip >/dev/null ||
    { echo "skipped: needs unshare, ip and rpcinfo"; exit 77; }
  [ -x /usr/sbin/rpcbind ] || command -v rpcbind >/dev/null || { echo "skipped: no rpcbind"; exit 77; }
  unshare -n -m -p -f --mount-proc true 2>/dev/null || { echo "skipped: no namespaces here"; exit 77; }
  # Its own processes too, so that nothing of the machine's is seen or ended.
  SIMULATOR_TEST_INSIDE=1 exec unshare -n -m -p -f --mount-proc bash "$0" "$@"
fi

ip link set lo up
# A person's usual umask: what the script writes must be the user's alone all the same.
umask 022
mount -t tmpfs tmpfs /run
mount --make-private /run 2>/dev/null
home=$(mktemp -d)
trap 'for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done; rm -rf "$home"' EXIT
# A simulator of this test's own, fed by a pipe that stays open until it is ended by its id.
start_telsim() {
  local name=$1
  shift
  mkfifo "$home/$name.in"
  "$build/bin/telsim" --mode synthetic "$@" <"$home/$name.in" >"$home/$name" 2>&1 &
  telsim_pid=$!
  exec 4>"$home/$name.in"
  local i
  for i in $(seq 100); do grep -q '^program' "$home/$name" && return 0; sleep 0.05; done
  return 1
}
end_telsim() {
  exec 4>&-
  kill -TERM "$telsim_pid" 2>/dev/null
  wait_ended "$telsim_pid" 20 "the test's own simulator, told to stop (SIGTERM),"
}
source "$source_dir/tests/bounded_wait.sh"
export XDG_DATA_HOME="$home/data" TELSIM_PASSWORD=secret
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# Starts `scripts/run simulator 4.0`'s function in the background (its output in $home/out),
# waits for its last line; 1 when it ended first.
start_script() {
  : >"$home/out"
  (source "$source_dir/scripts/simulator.sh" && run_simulator "$build" 4.0 </dev/null >"$home/out" 2>&1) &
  script=$!
  local i
  for i in $(seq 600); do
    grep -q '^Ctrl-C stops' "$home/out" && return 0
    kill -0 "$script" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
stop_script() {
  kill -TERM "$script" 2>/dev/null
  wait_ended "$script" 20 "the script, told to stop (SIGTERM),"
}
program_port() { sed -n 's/^program //p' "$XDG_DATA_HOME/Halbrick/Tessavo/simulator-4.0/ports"; }
# The port the script's "port mapper:" line names.
named_mapper() {
  if grep -q '^  port mapper: the machine.s port mapper' "$home/out"; then echo 111;
  elif grep -q '^  port mapper: the simulator.s own port mapper on port 1111' "$home/out"; then echo 1111; fi
}
# The desktop's lookup (GETPORT, versions 10 to 10 for release 4.0) finds the simulator through
# the port mapper the script named, and `want` is that mapper.
check_found() {
  local case=$1 want=$2 mapper port
  mapper=$(named_mapper)
  port=$(program_port)
  [ -z "${SIMULATOR_TEST_VERBOSE:-}" ] || { echo "== $case"; cat "$home/out"; }
  [ "$mapper" = "$want" ] || fail "$case: the script named port mapper '$mapper', not $want: $(cat "$home/out")"
  [ -n "$port" ] || { fail "$case: the simulator printed no program port"; return; }
  "$build/bin/pmap_check" "${mapper:-111}" 351445 10 10 "$port" >/dev/null ||
    fail "$case: port mapper ${mapper:-111} does not answer the simulator's port $port"
}

# 1. Stale warm-start files: an rpcbind with a simulator's registration (at a port nobody serves
# any more) ended as a stopped service does, writing its state; no rpcbind runs now.
/usr/sbin/rpcbind -w -f </dev/null >/dev/null 2>&1 &
rpcbind_pid=$!
for i in $(seq 50); do rpcinfo -p 127.0.0.1 >/dev/null 2>&1 && break; sleep 0.1; done
start_telsim first --versions 10-10 --register yes || fail "stale: the first simulator did not start"
rpcinfo -p 127.0.0.1 | grep -q 351445 || fail "stale: the first simulator did not register"
kill -TERM "$rpcbind_pid"
wait "$rpcbind_pid"
end_telsim
[ -e /run/rpcbind/rpcbind.xdr ] || fail "stale: no warm-start files were left to start on"
if start_script; then
  check_found stale 111
  ports_mode=$(stat -c %a "$XDG_DATA_HOME/Halbrick/Tessavo/simulator-4.0/ports")
  [ "$ports_mode" = 600 ] || fail "stale: the ports file is $ports_mode under umask 022, not 600"
  rpcinfo -p 127.0.0.1 | grep -q "351445 *10 *tcp *$(program_port)\$" || fail "stale: rpcinfo -p lists no registration: $(rpcinfo -p 127.0.0.1)"
else
  fail "stale: the script did not start: $(cat "$home/out")"
fi
stop_script
rpcinfo -p 127.0.0.1 2>/dev/null | grep -q 351445 && fail "stale: the registration stayed after the script ended"
# The rpcbind the script started, which stays as a started service does, is the only one here.
for pid in $(pidof rpcbind); do kill -TERM "$pid"; done
for i in $(seq 50); do pidof rpcbind >/dev/null || break; sleep 0.1; done

# 2. The simulator's port-mapper test, run beside a simulator the script started, leaves its
# registration with the port mapper the script uses.
if start_script; then
  port=$(program_port)
  "$build/bin/telsim_tests" --gtest_filter=TelsimTest.RegistersWithThePortMapperAndTakesBackOnlyItsOwnEntries \
    >"$home/pmap-test" 2>&1 || fail "beside: the port-mapper test failed: $(cat "$home/pmap-test")"
  grep -q '^\[  PASSED  \] 1 test' "$home/pmap-test" || fail "beside: the port-mapper test did not run: $(cat "$home/pmap-test")"
  rpcinfo -p 127.0.0.1 | grep -q "351445 *10 *tcp *$port\$" ||
    fail "beside: the script's simulator lost its registration: $(rpcinfo -p 127.0.0.1)"
  kill -0 "$script" 2>/dev/null || fail "beside: the script ended with its input at its end: $(cat "$home/out")"
else
  fail "beside: the script did not start: $(cat "$home/out")"
fi
stop_script
for pid in $(pidof rpcbind); do kill -TERM "$pid"; done
for i in $(seq 50); do pidof rpcbind >/dev/null || break; sleep 0.1; done

# 3. rpcbind that cannot start: the simulator's own port mapper, and the script says so.
rm -f /run/rpcbind.sock /run/rpcbind/*.xdr
if SIMULATOR_RPCBIND=/bin/false start_script; then
  check_found refused 1111
  grep -q 'type 1111 as the system' "$home/out" || fail "refused: the script does not say to type 1111"
else
  fail "refused: the script did not start: $(cat "$home/out")"
fi
stop_script

# 4. The simulator's own port mapper on the standard port lists itself and the program.
start_telsim own --versions 10-12 --portmapper-port 111 || fail "own: the simulator did not start"
listing=$(rpcinfo -p 127.0.0.1 2>&1)
port=$(sed -n 's/^program //p' "$home/own")
printf '%s\n' "$listing" | grep -q '100000 *2 *tcp *111 *portmapper' || fail "own: rpcinfo -p lists no port mapper: $listing"
printf '%s\n' "$listing" | grep -q '100000 *2 *udp *111 *portmapper' || fail "own: rpcinfo -p lists no UDP port mapper: $listing"
for v in 10 11 12; do
  printf '%s\n' "$listing" | grep -q "351445 *$v *tcp *$port\$" || fail "own: rpcinfo -p lists no version $v: $listing"
done
end_telsim

[ "$failures" -eq 0 ] && echo "simulator script: all cases passed"
exit $((failures > 0))
