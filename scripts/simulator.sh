# The simulator's run (sourced by scripts/run simulator): a telephone system of one release on
# 127.0.0.1 that the desktop logs on to as to a real one.
#
# run_simulator <build dir> <release>
#
# The program is found through the machine's port mapper (rpcbind) when one answers or this user
# may start one, else through the simulator's own port mapper on port 1111. Either way the
# registration is checked after the simulator made it, by asking the port mapper as the desktop
# does (GETPORT of each version); a port mapper that lost it (an rpcbind started on stale
# warm-start files, say) is started afresh once when this script started it, else the
# simulator's own port mapper is used. The lines printed say which.
# SIMULATOR_RPCBIND names the rpcbind program (tests: one that cannot start);
# SIMULATOR_TELSIM_OPTIONS adds options to the simulator's (tests: a port mapper that answers late).
source "$(dirname "${BASH_SOURCE[0]}")/private-dir.sh"
# simulator_version <release>: the service interface the release speaks (the desktop's release
# table), or a refusal in words and status 2.
simulator_version() {
  case "$1" in
    1.0) echo 1 ;; 1.2) echo 2 ;; 2.1) echo 4 ;; 4.0) echo 10 ;; 5.0) echo 11 ;;
    5.1) echo 12 ;; 6.0) echo 13 ;; 6.1) echo 14 ;; 6.2) echo 15 ;;
    *)
      echo "scripts/run simulator: no simulator of release $1 (1.0, 1.2, 2.1, 4.0, 5.0, 5.1, 6.0, 6.1, 6.2)" >&2
      return 2 ;;
  esac
}

run_simulator() {
  local build="$1" release="$2" version
  version="$(simulator_version "$release")" || return 2
  local low="$version"
  [ "$version" -ge 10 ] && low=10
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/Halbrick/Tessavo/simulator-$release"
  # The simulator's folder holds its password: the user's alone (a looser one of the user's own is
  # tightened; another user's, or one below another account's folder, refused).
  private_data_dir "$build" "$data" "scripts/run simulator" || return 2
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
  chmod go-rwx "$secret" "$data/login"  # also files an earlier version made

  SIMULATOR_PID="" SIMULATOR_RPCBIND_STARTED="" SIMULATOR_RPCBIND_SERVICE="" SIMULATOR_ENDED=""
  # A standard stream closed at the start is served as /dev/null is.
  [ -e /dev/fd/0 ] || exec 0</dev/null
  [ -e /dev/fd/1 ] || exec 1>/dev/null
  [ -e /dev/fd/2 ] || exec 2>/dev/null
  # The terminal's input stays the simulator's ("quit", "checkpoint DIR"); a job of this
  # non-interactive shell would read /dev/null and end at once.
  exec 3<&0
  # An output whose reader has gone ends the simulator (it watches it, as descriptor 4) and then
  # this script, which still ends the port mapper it started: a write there fails, it ends
  # nothing.
  trap '' PIPE
  trap 'simulator_stop; simulator_rpcbind_end; exit 130' INT
  trap 'simulator_stop; simulator_rpcbind_end; exit 143' TERM
  local mapper_text="" mapped=""
  if simulator_rpcbind; then
    if simulator_start "$build" "$release" "$low-$version" "$data" --register yes; then
      if simulator_registered 111 "$low" "$version"; then
        mapped=111
      elif [ -n "$SIMULATOR_ENDED" ]; then
        simulator_said_ended
        return 1
      elif [ -n "$SIMULATOR_RPCBIND_STARTED$SIMULATOR_RPCBIND_SERVICE" ]; then
        simulator_stop
        echo "scripts/run simulator: the port mapper it started lost the registration; starting it afresh" >&2
        if simulator_rpcbind_fresh && simulator_start "$build" "$release" "$low-$version" "$data" --register yes; then
          if simulator_registered 111 "$low" "$version"; then
            mapped=111
          else
            echo "scripts/run simulator: the port mapper started afresh did not keep the registration either" >&2
          fi
        fi
      else
        echo "scripts/run simulator: the machine's port mapper (rpcbind) did not keep the registration" >&2
      fi
    fi
    if [ -n "$SIMULATOR_ENDED" ]; then
      simulator_said_ended
      return 1
    fi
    [ -n "$mapped" ] && mapper_text="the machine's port mapper (rpcbind, port 111$(simulator_rpcbind_listens))"
  fi
  if [ -z "$mapped" ]; then
    simulator_stop
    # An rpcbind this script started and cannot use is not left behind.
    simulator_rpcbind_end
    local started=""
    simulator_start "$build" "$release" "$low-$version" "$data" --portmapper-port 1111 && started=yes &&
      simulator_registered 1111 "$low" "$version" || {
      simulator_stop
      if [ -n "$SIMULATOR_ENDED" ]; then
        simulator_said_ended
      elif [ -z "$started" ]; then
        echo "scripts/run simulator: the simulator did not say its ports within 30 s; it was ended" >&2
      else
        echo "scripts/run simulator: the simulator's own port mapper on port 1111 did not answer its check in time (GETPORT of versions $low-$version, 1 s each: ${SIMULATOR_CHECK_SAID:-no answer}); the simulator was ended" >&2
      fi
      return 1
    }
    mapped=1111
    mapper_text="the simulator's own port mapper on port 1111 (127.0.0.1 only): type 1111 as the system's \"RPC port mapper\" port (\"RPC-Portmapper\") in its Properties, page Connection (Verbindung)"
  fi
  # A reader that has gone (`| head -1`) is no error: the lines it does not take are not said
  # again as failed writes, and the simulator, watching its output, ends.
  {
    echo "telephone-system simulator, release $release: system address 127.0.0.1"
    echo "  port mapper: $mapper_text"
    echo "  login: admin / $password (logon port 3100)"
    echo "  database: $data/db"
    echo "In the desktop (scripts/run desktop): New > System..., online, Ethernet, address 127.0.0.1."
    if [ -n "$SIMULATOR_RPCBIND_STARTED$SIMULATOR_RPCBIND_SERVICE" ]; then
      echo "The port mapper rpcbind was started for the simulator: it ends with it."
    fi
    echo "Ctrl-C stops the simulator (or SIGTERM: kill $BASHPID)."
  } 2>/dev/null
  local status=0
  wait "$SIMULATOR_PID" || status=$?
  SIMULATOR_PID=""
  simulator_rpcbind_end
  return "$status"
}

# Starts the simulator in the background with the port-mapper options given and waits until it
# has printed its ports (its registration made): SIMULATOR_PID and SIMULATOR_PROGRAM_PORT.
simulator_start() {
  local build="$1" release="$2" versions="$3" data="$4"
  shift 4
  local ports="$data/ports"
  SIMULATOR_ENDED=""
  # The ports file is the user's alone, like everything else in the simulator's folder.
  (umask 077 && : >"$ports") && chmod 600 "$ports"
  "$build/bin/telsim" --mode routines --db "$data/db" --versions "$versions" --release "$release" \
    --country 49 --language 1 --base 10 --systype 1 --login-file "$data/login" --login-port 3100 "$@" \
    --watch-output 4 ${SIMULATOR_TELSIM_OPTIONS:-} <&3 4>&1 >"$ports" &
  SIMULATOR_PID=$!
  SIMULATOR_PROGRAM_PORT=""
  local i
  for i in $(seq 300); do
    if grep -q '^login ' "$ports" 2>/dev/null; then
      SIMULATOR_PROGRAM_PORT="$(sed -n 's/^program //p' "$ports")"
      SIMULATOR_CHECK="$build/bin/pmap_check"
      return 0
    fi
    kill -0 "$SIMULATOR_PID" 2>/dev/null || break
    sleep 0.1
  done
  # Why it did not serve, for the lines that follow: it ended by itself, or it never answered.
  simulator_ended_by_itself
  simulator_stop
  return 1
}

# Whether the background job `pid` of this shell still runs (or has ended uncollected): only then
# may it be signalled, as the number of one collected may be another program's by now.
simulator_job_runs() {
  local pid
  for pid in $(jobs -rp); do [ "$pid" = "$1" ] && return 0; done
  return 1
}

# Ends the simulator (it takes its registration back on SIGTERM) and waits for it.
simulator_stop() {
  [ -n "${SIMULATOR_PID:-}" ] || return 0
  simulator_job_runs "$SIMULATOR_PID" && kill -TERM "$SIMULATOR_PID" 2>/dev/null
  wait "$SIMULATOR_PID" 2>/dev/null
  SIMULATOR_PID=""
}

# Whether the port mapper on `port` answers GETPORT of every version low..high with the
# simulator's program port, as the desktop asks it.
simulator_registered() {
  local port="$1" low="$2" high="$3"
  [ -n "$SIMULATOR_PROGRAM_PORT" ] || return 1
  local said checked=0
  said="$("$SIMULATOR_CHECK" "$port" 351445 "$low" "$high" "$SIMULATOR_PROGRAM_PORT" 2>&1)" || checked=$?
  # What it answered, for the line that says why a port mapper is not used.
  SIMULATOR_CHECK_SAID="$(printf '%s\n' "$said" | paste -sd, - | sed 's/,/, /g')"
  [ "$checked" -eq 0 ] && return 0
  simulator_ended_by_itself
  return 1
}

# Notes in SIMULATOR_ENDED when the simulator started has ended by itself (its status), so that
# the lines that follow say so rather than blame a port mapper.
simulator_ended_by_itself() {
  [ -n "${SIMULATOR_PID:-}" ] || return 1
  kill -0 "$SIMULATOR_PID" 2>/dev/null && return 1
  local ended=0
  wait "$SIMULATOR_PID" 2>/dev/null || ended=$?
  SIMULATOR_PID=""
  SIMULATOR_ENDED="status $ended"
  if [ "$ended" -gt 128 ]; then SIMULATOR_ENDED="status $ended, ended by signal $((ended - 128))"; fi
  return 0
}

# The line of a simulator that ended by itself, and status 1.
simulator_said_ended() {
  local hint=""
  [ -t 3 ] || [ "$SIMULATOR_ENDED" != "status 0" ] || hint="; its input is not a terminal and ended: give it one that stays open, such as a pipe a service holds"
  echo "scripts/run simulator: the simulator ended before it served ($SIMULATOR_ENDED)$hint" >&2
  simulator_rpcbind_end
  return 1
}

# Whether the machine's port mapper runs, starting it when this user may (root, or sudo
# without a password); a registration needs its local socket. SIMULATOR_RPCBIND_STARTED (its
# process) or SIMULATOR_RPCBIND_SERVICE is set when this script started it, so that it ends with
# the simulator. Says why when it does not run.
simulator_rpcbind() {
  rpcbind_answers && return 0
  if ! simulator_rpcbind_program >/dev/null; then
    echo "scripts/run simulator: the machine's port mapper (rpcbind) is not installed" >&2
    return 1
  fi
  if ! simulator_may_start_rpcbind; then
    echo "scripts/run simulator: the machine's port mapper (rpcbind) does not run, and only root (or sudo without a password) may start it" >&2
    return 1
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  if [ -z "${SIMULATOR_RPCBIND:-}" ] && command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    $sudo systemctl start rpcbind.socket rpcbind.service >/dev/null 2>&1 || true
    if rpcbind_wait; then
      SIMULATOR_RPCBIND_SERVICE=yes
      return 0
    fi
  fi
  simulator_rpcbind_fresh
}

# Ends the port mapper this script started, if it did (the service it started, or its process).
simulator_rpcbind_end() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  if [ -n "${SIMULATOR_RPCBIND_SERVICE:-}" ]; then
    SIMULATOR_RPCBIND_SERVICE=""
    $sudo systemctl stop rpcbind.socket rpcbind.service >/dev/null 2>&1 || true
    echo "scripts/run simulator: stopped the port mapper service (rpcbind) it had started" >&2
  fi
  if [ -n "${SIMULATOR_RPCBIND_STARTED:-}" ]; then
    local pid="$SIMULATOR_RPCBIND_STARTED"
    SIMULATOR_RPCBIND_STARTED=""
    simulator_job_runs "$pid" && $sudo kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    simulator_rpcbind_files_gone "$sudo"
    echo "scripts/run simulator: ended the port mapper (rpcbind) it had started" >&2
  fi
  return 0
}

# The files an rpcbind leaves where it ended: its socket, lock and warm-start files (its folder
# too, when it made it), removed once the rpcbind this script started has ended.
simulator_rpcbind_files_gone() {
  local sudo="$1"
  $sudo rm -f /run/rpcbind.sock /run/rpcbind.lock /run/rpcbind/rpcbind.xdr /run/rpcbind/portmap.xdr
  [ -n "${SIMULATOR_RPCBIND_MADE_FOLDER:-}" ] && $sudo rmdir /run/rpcbind 2>/dev/null
  return 0
}

# Starts rpcbind without the warm-start state of one that ended (its registrations are stale:
# its programs are gone), reachable from this machine only where it takes -h 127.0.0.1, else on
# every address (Debian 12's rpcbind ends at -h).
simulator_rpcbind_fresh() {
  local program sudo=""
  program="$(simulator_rpcbind_program)" || return 1
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  if [ -n "$SIMULATOR_RPCBIND_STARTED" ]; then
    simulator_job_runs "$SIMULATOR_RPCBIND_STARTED" && $sudo kill -TERM "$SIMULATOR_RPCBIND_STARTED" 2>/dev/null
    wait "$SIMULATOR_RPCBIND_STARTED" 2>/dev/null
  fi
  if [ -n "$SIMULATOR_RPCBIND_SERVICE" ]; then
    $sudo systemctl stop rpcbind.socket rpcbind.service >/dev/null 2>&1 || true
  fi
  SIMULATOR_RPCBIND_STARTED="" SIMULATOR_RPCBIND_SERVICE=""
  $sudo rm -f /run/rpcbind.sock /run/rpcbind/rpcbind.xdr /run/rpcbind/portmap.xdr
  SIMULATOR_RPCBIND_MADE_FOLDER=""
  [ -e /run/rpcbind ] || SIMULATOR_RPCBIND_MADE_FOLDER=yes
  simulator_rpcbind_with "$program" "$sudo" -h 127.0.0.1 2>/dev/null && return 0
  if simulator_rpcbind_with "$program" "$sudo" 2>/dev/null; then
    echo "scripts/run simulator: rpcbind -h 127.0.0.1 did not start (Debian 12's rpcbind ends at -h); started it on every address instead" >&2
    return 0
  fi
  echo "scripts/run simulator: rpcbind ($program) did not start, neither with -h 127.0.0.1 nor on every address" >&2
  return 1
}

# Starts rpcbind with the options given in the foreground of a job of its own, so that its id is
# known and it ends with the simulator: SIMULATOR_RPCBIND_STARTED.
simulator_rpcbind_with() {
  local program="$1" sudo="$2" pid
  shift 2
  $sudo "$program" -f "$@" </dev/null >/dev/null 2>&1 &
  pid=$!
  if rpcbind_wait "$pid"; then
    SIMULATOR_RPCBIND_STARTED="$pid"
    return 0
  fi
  simulator_job_runs "$pid" && $sudo kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 1
}

simulator_rpcbind_program() {
  local program="${SIMULATOR_RPCBIND:-$(command -v rpcbind || echo /usr/sbin/rpcbind)}"
  [ -x "$program" ] || return 1
  echo "$program"
}

simulator_may_start_rpcbind() {
  [ "$(id -u)" -eq 0 ] && return 0
  sudo -n true 2>/dev/null
}

# Waits a few seconds for the machine's port mapper to answer (while the process `pid` lives,
# when given).
rpcbind_wait() {
  local i pid="${1:-}"
  for i in $(seq 50); do
    rpcbind_answers && return 0
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# ", listening on ..." with the addresses port 111 is served on, when ss can tell.
simulator_rpcbind_listens() {
  command -v ss >/dev/null 2>&1 || return 0
  local where
  where="$(ss -Hlnut 2>/dev/null | awk '$5 ~ /:111$/ {print $1 " " $5}' | sort -u | paste -sd, - | sed 's/,/, /g')"
  [ -n "$where" ] && printf ', listening on %s' "$where"
}

# Whether the machine's port mapper answers (a socket file left by one that ended does not).
rpcbind_answers() {
  [ -S /run/rpcbind.sock ] || return 1
  local rpcinfo
  rpcinfo="$(command -v rpcinfo || echo /usr/sbin/rpcinfo)"
  "$rpcinfo" -p 127.0.0.1 >/dev/null 2>&1
}
