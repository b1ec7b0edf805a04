# Sourced by a test of `scripts/run simulator` whose rpcbind must be its own: the script runs
# again in network, mount and process namespaces of its own (so the machine's rpcbind is neither
# used nor disturbed), with the loopback up and /run a tmpfs of its own. Skipped (77) without
# root, rpcbind, rpcinfo, ip or namespaces.
# Before it: `set -u` and build (the build dir). After it: rpcbind (the program), home (a
# temporary folder, removed at exit once every other process of the namespace has ended),
# XDG_DATA_HOME, TELSIM_PASSWORD and RUN_BUILT exported, and fail <words> counting into failures.
rpcbind=$(command -v rpcbind || echo /usr/sbin/rpcbind)

if [ "${OWN_RPCBIND_NAMESPACE_OF:-}" != "$0" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for its own namespaces"; exit 77; }
  [ -x "$rpcbind" ] && command -v rpcinfo >/dev/null && command -v ip >/dev/null ||
    { echo "skipped: needs rpcbind, rpcinfo and ip"; exit 77; }
  unshare -n -m -p -f --mount-proc true 2>/dev/null || { echo "skipped: no namespaces here"; exit 77; }
  OWN_RPCBIND_NAMESPACE_OF="$0" exec unshare -n -m -p -f --mount-proc bash "$0" "$@"
fi

ip link set lo up
mount -t tmpfs tmpfs /run
home=$(mktemp -d)
# At exit every other process of the namespace is ended before the folder goes: the programs'
# own helpers (the sign-on manager among them) outlive the shell's jobs and may still be writing
# below it. This shell is the namespace's first process, so kill -1 reaches all the others.
others_left() {
  for _ol in /proc/[0-9]*; do
    [ "${_ol#/proc/}" != $$ ] || continue
    _ol_stat=$(cat "$_ol/stat" 2>/dev/null) || continue
    _ol_stat=${_ol_stat##*) }
    [ "${_ol_stat%% *}" = Z ] || return 0
  done
  return 1
}
end_namespace() {
  kill -TERM -1 2>/dev/null || true
  _en_waited=0
  while others_left && [ "$_en_waited" -lt 100 ]; do
    sleep 0.1
    _en_waited=$((_en_waited + 1))
  done
  kill -KILL -1 2>/dev/null || true
  rm -rf "$home"
}
trap end_namespace EXIT
export XDG_DATA_HOME="$home/data" TELSIM_PASSWORD=secret RUN_BUILT="$build"
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}
