#!/bin/bash
# The port mapper of `scripts/run simulator` (on the programs built here, RUN_BUILT), in a network,
# mount and process namespace of its own so that the machine's rpcbind is neither used nor
# disturbed: an rpcbind the command starts ends with it; one that ran before is left running; one
# that cannot start at all, starts and never answers, or does not keep the registration, is said
# so (and nothing claims to start, nor is left running), and the simulator's own port mapper is
# used. Its start lines say how to
# reach the simulator and how to stop it.
# Needs root (for the namespaces) and rpcbind; skipped (77) without them.
# Usage: simulator_rpcbind_test.sh <source dir> <build dir>
set -u
source_dir=$1 build=$2
source "$(dirname "${BASH_SOURCE[0]}")/own_rpcbind_namespace.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bounded_wait.sh"

# start_command <rpcbind program> [s]: scripts/run simulator 4.0 in the background, its input a
# pipe this test holds open, its output read line by line until its last line (what it said in
# $home/said); 1 when it ended first, when it said nothing for s seconds (60) before its start
# lines, or when those, said at once after the first, stopped short of the last for 5 s.
start_command() {
  rm -f "$home/in" "$home/out"
  mkfifo "$home/in" "$home/out"
  SIMULATOR_RPCBIND="$1" "$source_dir/scripts/run" simulator 4.0 <"$home/in" >"$home/out" 2>&1 &
  command_pid=$!
  exec 4>"$home/in" 5<"$home/out"
  : >"$home/said"
  local line wait=${2:-60}
  while IFS= read -r -t "$wait" line <&5; do
    printf '%s\n' "$line" >>"$home/said"
    [[ "$line" == "Ctrl-C stops the simulator"* ]] && return 0
    [[ "$line" == "telephone-system simulator"* ]] && wait=5
  done
  return 1
}
# Ends the command as a service manager does (SIGTERM) and keeps what it said meanwhile. It
# ends its simulator and port mapper at once: its output ends within 10 s, and where it does
# not, the cases after it cannot run (the namespace's end ends what is left).
stop_command() {
  kill -TERM "$command_pid"
  timeout 10 cat <&5 >>"$home/said" || {
    fail "the command's output did not end within 10 s of SIGTERM: $(cat "$home/said")"
    exit 1
  }
  wait_ended "$command_pid" 10 "the command, told to stop (SIGTERM),"
  exec 4>&- 5<&-
}
rpcbind_runs() { pidof rpcbind >/dev/null; }

# 1. No rpcbind runs: the command starts one, says that it ends with it, and ends it.
rpcbind_runs && fail "an rpcbind runs in the test's own namespace"
if start_command "$rpcbind"; then
  rpcbind_runs || fail "started: no rpcbind runs while the simulator does: $(cat "$home/said")"
  grep -q "rpcbind was started for the simulator: it ends with it" "$home/said" || fail "started: not said: $(cat "$home/said")"
  # What a person needs to reach the simulator and to stop it.
  for advice in "telephone-system simulator, release 4.0: system address 127.0.0.1" \
    "  login: admin / $TELSIM_PASSWORD (logon port 3100)" \
    "  database: $XDG_DATA_HOME/Halbrick/Tessavo/simulator-4.0/db" \
    "In the desktop (scripts/run desktop): New > System..., online, Ethernet, address 127.0.0.1." \
    "Ctrl-C stops the simulator (or SIGTERM: kill $command_pid)."; do
    grep -qxF -- "$advice" "$home/said" || fail "started: the line \"$advice\" not said: $(cat "$home/said")"
  done
else
  fail "started: the command did not start (or did not say its last start line): $(cat "$home/said")"
fi
stop_command
rpcbind_runs && fail "started: the rpcbind it started stays after the command: $(cat "$home/said")"
grep -q "ended the port mapper (rpcbind) it had started" "$home/said" || fail "started: its end not said: $(cat "$home/said")"

# 2. An rpcbind that ran before is the machine's: used, and left running.
rm -f /run/rpcbind.sock /run/rpcbind/*.xdr
"$rpcbind" -f </dev/null >/dev/null 2>&1 &
before=$!
# Waited for as the command itself waits for the rpcbind it starts.
(source "$source_dir/scripts/simulator.sh" && rpcbind_wait "$before") || fail "before: the test's own rpcbind does not answer"
if start_command "$rpcbind"; then
  grep -q "it ends with it" "$home/said" && fail "before: the command claims the rpcbind that ran before"
else
  fail "before: the command did not start: $(cat "$home/said")"
fi
stop_command
kill -0 "$before" 2>/dev/null || fail "before: the rpcbind that ran before was ended"
kill -TERM "$before"
wait "$before"

# 3. An rpcbind that cannot start: said so, nothing claims to start, the simulator's own mapper.
rm -f /run/rpcbind.sock /run/rpcbind/*.xdr
if start_command /bin/false; then
  grep -q "rpcbind (/bin/false) did not start" "$home/said" || fail "refused: not said: $(cat "$home/said")"
  grep -q "starting it\|started it" "$home/said" && fail "refused: a start claimed: $(cat "$home/said")"
  grep -q "port mapper: the simulator's own port mapper on port 1111" "$home/said" || fail "refused: no own mapper: $(cat "$home/said")"
else
  fail "refused: the command did not start: $(cat "$home/said")"
fi
stop_command

# 4. An rpcbind that starts but never answers: ended after its wait (5 s with -h, 5 s without),
# said so, and the simulator's own port mapper used.
cat >"$home/mute-rpcbind" <<'EOF'
#!/bin/sh
exec python3 -c 'import time; time.sleep(1000)' mute-rpcbind-standin
EOF
chmod +x "$home/mute-rpcbind"
if start_command "$home/mute-rpcbind" 30; then
  grep -q "rpcbind ($home/mute-rpcbind) did not start" "$home/said" || fail "mute: not said: $(cat "$home/said")"
  pgrep -f mute-rpcbind-standin >/dev/null && fail "mute: the rpcbind that never answered was left running"
  grep -q "port mapper: the simulator's own port mapper on port 1111" "$home/said" || fail "mute: no own mapper: $(cat "$home/said")"
else
  fail "mute: the command did not start within 30 s of its last line: $(cat "$home/said")"
fi
stop_command

# 5. An rpcbind the command started that does not keep the simulator's registration (the
# simulator here does not register): ended and started afresh once, then the simulator's own
# port mapper; no rpcbind is left.
export SIMULATOR_TELSIM_OPTIONS="--register no"
if start_command "$rpcbind" 30; then
  grep -q "lost the registration; starting it afresh" "$home/said" || fail "afresh: not said: $(cat "$home/said")"
  grep -q "started afresh did not keep the registration either" "$home/said" ||
    fail "afresh: the second loss not said: $(cat "$home/said")"
  grep -q "port mapper: the simulator's own port mapper on port 1111" "$home/said" || fail "afresh: no own mapper: $(cat "$home/said")"
  rpcbind_runs && fail "afresh: an rpcbind it started is left running: $(cat "$home/said")"
else
  fail "afresh: the command did not start within 30 s of its last line: $(cat "$home/said")"
fi
stop_command
unset SIMULATOR_TELSIM_OPTIONS

[ "$failures" -eq 0 ] && echo "simulator's port mapper: all cases passed"
exit $((failures > 0))
