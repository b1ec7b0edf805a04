#!/bin/sh
# online-db with a simulator that starts and names its ports but answers nobody there: it ends
# with status 1 within its bound, saying where it looked and what to check, not only a code.
#   unreachable_simulator_test.sh <online-db> <work dir>
set -eu
online=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
# The discard port (9) of the loopback: nothing answers RPC there.
cat >"$work/silent-simulator" <<'SIM'
#!/bin/sh
printf 'pmap-udp 9\npmap-tcp 9\nprogram 9\nroutines 1\n'
exec cat >/dev/null
SIM
chmod +x "$work/silent-simulator"
status=0
timeout 60 "$online" "$work/db" "$work/silent-simulator" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || { echo "online-db ended with $status, not 1"; cat "$work/err"; exit 1; }
for words in "its port mapper on 127.0.0.1 UDP port 9" "did not answer there" "Check that 127.0.0.1 is reachable"; do
  grep -qF "$words" "$work/err" || { echo "online-db did not say: $words"; cat "$work/err"; exit 1; }
done
# What the online class said comes before its code.
grep -qE 'its program on port 9\): [^(]+ \(0x' "$work/err" || { echo "online-db did not say what the online class said"; cat "$work/err"; exit 1; }
echo "online-db without an answering simulator: ok"
