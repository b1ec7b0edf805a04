# The simulator's run (sourced by scripts/run simulator): a telephone system of one release on
# 127.0.0.1 that the desktop logs on to as to a real one.
#
# run_simulator <build dir> <release>
run_simulator() {
  local build="$1" release="$2" version
  # The service interface each release speaks (the desktop's release table).
  case "$release" in
    1.0) version=1 ;; 1.2) version=2 ;; 2.1) version=4 ;; 4.0) version=10 ;; 5.0) version=11 ;;
    5.1) version=12 ;; 6.0) version=13 ;; 6.1) version=14 ;; 6.2) version=15 ;;
    *)
      echo "scripts/run simulator: no simulator of release $release (1.0, 1.2, 2.1, 4.0, 5.0, 5.1, 6.0, 6.1, 6.2)" >&2
      return 2 ;;
  esac
  local versions="$version-$version"
  [ "$version" -ge 10 ] && versions="10-$version"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/Halbrick/Tessavo/simulator-$release"
  mkdir -p "$data"
  # The login: "admin" with a password made at the first run and kept beside the database
  # (TELSIM_PASSWORD chooses another).
  local secret="$data/password"
  if [ -n "${TELSIM_PASSWORD:-}" ]; then
    (umask 077 && printf '%s\n' "$TELSIM_PASSWORD" >"$secret")
  elif [ ! -s "$secret" ]; then
    (umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' | head -c 12 >"$secret" && echo >>"$secret")
  fi
  local password
  password="$(head -n 1 "$secret")"
  # The login reaches the simulator in a file of the user's own, not on its command line.
  (umask 077 && printf 'admin:%s\n' "$password" >"$data/login")
  local mapper=(--register yes) mapper_text="the machine's port mapper (rpcbind, port 111)"
  if ! simulator_rpcbind; then
    mapper=(--portmapper-port 1111)
    mapper_text="the simulator's own port mapper on port 1111: type 1111 as the system's \"RPC port mapper\" port (\"RPC-Portmapper\") in its Properties, page Connection (Verbindung)"
  fi
  echo "telephone-system simulator, release $release: system address 127.0.0.1"
  echo "  port mapper: $mapper_text"
  echo "  login: admin / $password (logon port 3100)"
  echo "  database: $data/db"
  echo "In the desktop (scripts/run desktop): New > System..., online, Ethernet, address 127.0.0.1."
  echo "Ctrl-C stops the simulator."
  exec "$build/bin/telsim" --mode routines --db "$data/db" --versions "$versions" --release "$release" \
    --country 49 --language 1 --base 10 --systype 1 --login-file "$data/login" --login-port 3100 "${mapper[@]}" \
    >/dev/null
}

# Whether the machine's port mapper runs, starting it when this user may (root, or sudo
# without a password); a registration needs its local socket.
simulator_rpcbind() {
  rpcbind_answers && return 0
  local program
  program="$(command -v rpcbind || echo /usr/sbin/rpcbind)"
  [ -x "$program" ] || return 1
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || return 1
    sudo="sudo -n"
  fi
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    $sudo systemctl start rpcbind.socket rpcbind.service >/dev/null 2>&1 || true
  fi
  if ! rpcbind_answers; then
    $sudo rm -f /run/rpcbind.sock  # left by one that ended
    $sudo "$program" -w >/dev/null 2>&1 || true
  fi
  local i
  for i in $(seq 50); do
    rpcbind_answers && return 0
    sleep 0.1
  done
  return 1
}

# Whether the machine's port mapper answers (a socket file left by one that ended does not).
rpcbind_answers() {
  [ -S /run/rpcbind.sock ] || return 1
  local rpcinfo
  rpcinfo="$(command -v rpcinfo || echo /usr/sbin/rpcinfo)"
  "$rpcinfo" -p 127.0.0.1 >/dev/null 2>&1
}
