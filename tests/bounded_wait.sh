# For the shell tests: a wait for a background child that ends after a bound of its own, so that
# a program that never ends shows as a failed check within seconds. Needs the test's `fail`.

# wait_ended <pid> <seconds> <what>: waits for the background job <pid> to end; one still
# running after <seconds> is killed (SIGKILL) and the test fails saying "<what> did not end
# within <seconds> s" (status 124). Otherwise the job's own status.
wait_ended() {
  local pid=$1 seconds=$2 what=$3 clock ended status
  # The bound is a plain sleep beside it: whichever ends first (a sleep killed runs no trap).
  sleep "$seconds" &
  clock=$!
  wait -n -p ended "$pid" "$clock"
  status=$?
  if [ "${ended:-}" = "$clock" ]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "$what did not end within $seconds s"
    return 124
  fi
  kill -KILL "$clock" 2>/dev/null
  wait "$clock" 2>/dev/null
  return "$status"
}
