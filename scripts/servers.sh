#!/usr/bin/env bash
# Starts and stops the servers the tests use, on loopback only, with data in a scratch folder.
#   scripts/servers.sh start   -> prints "export VAR=value" lines for the tests
#   scripts/servers.sh stop
#   scripts/servers.sh fb-stop | fb-start   (the lost-connection test drives these)
#   scripts/servers.sh fb-restore-as-owner FILE.fdb SERVER-PATH
#                              a copy of a local database file on the test server, restored
#                              by the database owner (as the README's server set-up does)
#
# The programs log in to the server as a dedicated user that owns the database, never as
# SYSDBA: the server's start creates that user ($FB_OWNER, its password in a file of the
# scratch folder) with the right to create databases.
#
# The Firebird server is an instance of its own: its own root folder and firebird.conf
# (own port, lock folder and copy of the security database with a SYSDBA password set
# here), started and stopped by its process id. A Firebird server that already runs on this
# machine (say, on port 3050) is never used, stopped or restarted.
#
# Settings (environment):
#   TARNWICK_SERVER_STATE      scratch folder (default: build/test-servers of this checkout)
#   TARNWICK_TEST_FB_PORT      port of the test Firebird server (default 3051)
#   TARNWICK_TEST_MYSQL_PORT   port of the test MariaDB server (default 33306)
#
# The servers run as their own users (firebird, mysql) and keep their scratch files in folders
# of the scratch folder, never in $TMPDIR: a private one (mode 0700) is closed to them. A step
# that fails says which it was and where its log is.
set -Eeuo pipefail

# The step under way and its log, named when it fails: the servers' own messages go to their
# logs, so a bare exit would leave the caller of `eval "$(servers.sh start)"` with nothing.
STEP="servers.sh"
STEP_LOG=""
step() { STEP=$1; STEP_LOG=${2:-}; }
on_error() {
  local code=$?
  # Once, from the script's own shell: a failed $(...) reports here again.
  [ "$BASHPID" = "$$" ] || return 0
  echo "servers.sh: $STEP failed (exit $code)${STEP_LOG:+; its log: $STEP_LOG}" >&2
  if [ -n "$STEP_LOG" ] && [ -f "$STEP_LOG" ]; then
    grep -iE 'error|denied|cannot|can.t' "$STEP_LOG" | tail -n 5 | sed 's/^/  /' >&2 || true
  fi
}
trap on_error ERR

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STATE=${TARNWICK_SERVER_STATE:-$ROOT/build/test-servers}
MARIADB_PORT=${TARNWICK_TEST_MYSQL_PORT:-33306}
FB_PORT=${TARNWICK_TEST_FB_PORT:-3051}
FB_ROOT=$STATE/fbroot
FB_LOCK=$STATE/fb-lock
FB_PIDFILE=$STATE/fbguard.pid
FB_PASSWORD_FILE=$STATE/fb-sysdba.password
FB_OWNER=TARNWICK
FB_OWNER_PASSWORD_FILE=$STATE/fb-owner.password
FB_TMP=$STATE/fb-tmp

# Whether the service user can reach and write the folder; when it cannot, names the first
# folder on the way that shuts it out.
reachable_by() {
  local user=$1 folder=$2 up="" part
  su -s /bin/sh "$user" -c 'test -x "$1" && test -w "$1"' sh "$folder" 2>/dev/null && return 0
  local IFS=/
  for part in ${folder#/}; do
    up=$up/$part
    if ! su -s /bin/sh "$user" -c 'test -x "$1"' sh "$up" 2>/dev/null; then
      echo "the $user user cannot enter $up (mode $(stat -c %a "$up"), owner $(stat -c %U "$up")): choose a TARNWICK_SERVER_STATE it can reach" >&2
      return 1
    fi
  done
  echo "the $user user cannot write in $folder" >&2
  return 1
}

fb_dist() {
  local d
  for d in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
    if [ -d "$d/plugins" ]; then echo "$d"; return 0; fi
  done
  echo "no Firebird 3.0 installation found" >&2
  return 1
}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# True when the process runs with our root: a recycled process id is somebody else's.
serves_our_root() {
  tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qx "FIREBIRD=$FB_ROOT"
}

# The server's process id (fbguard writes it into the pid file).
fb_server_pid() {
  local pid
  [ -f "$FB_PIDFILE" ] || return 1
  pid=$(cat "$FB_PIDFILE" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && serves_our_root "$pid" || return 1
  echo "$pid"
}

# The guard that started it: the server's parent, when it is a fbguard of our root.
fb_guard_pid() {
  local server parent
  server=$(fb_server_pid) || return 1
  parent=$(awk '{print $4}' "/proc/$server/stat" 2>/dev/null) || return 1
  [ "$(cat "/proc/$parent/comm" 2>/dev/null)" = fbguard ] && serves_our_root "$parent" || return 1
  echo "$parent"
}

fb_running() { fb_server_pid >/dev/null; }

fb_password() { cat "$FB_PASSWORD_FILE"; }
fb_owner_password() { cat "$FB_OWNER_PASSWORD_FILE"; }

# The database owner: created (or given its password again) through the running server.
fb_owner() {
  if [ ! -s "$FB_OWNER_PASSWORD_FILE" ]; then
    (umask 077; head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 >"$FB_OWNER_PASSWORD_FILE")
  fi
  isql-fb -q -user SYSDBA -password "$(fb_password)" "127.0.0.1/$FB_PORT:security.db" >/dev/null <<SQL
CREATE OR ALTER USER $FB_OWNER PASSWORD '$(fb_owner_password)' USING PLUGIN Srp;
COMMIT;
GRANT CREATE DATABASE TO USER $FB_OWNER;
COMMIT;
SQL
}

# A local database file backed up through the embedded engine and restored on the server by
# the owner, who then owns the new database.
fb_restore_as_owner() {
  local source=$1 target=$2 scratch
  scratch=$(mktemp -d)
  chmod 0700 "$scratch"
  FIREBIRD=$FB_ROOT FIREBIRD_LOCK=$scratch gbak -b -user SYSDBA "$source" "$scratch/copy.fbk"
  chmod 0644 "$scratch/copy.fbk"
  gbak -c -user "$FB_OWNER" -password "$(fb_owner_password)" "$scratch/copy.fbk" "127.0.0.1/$FB_PORT:$target"
  rm -rf "$scratch"
}

# The instance's own Firebird root: links to the package's files, real copies of the intl
# folder and of the security database, and a firebird.conf of its own.
fb_layout() {
  local dist entry
  step "finding the Firebird 3.0 installation"
  dist=$(fb_dist)
  step "laying out the test server's Firebird root $FB_ROOT"
  mkdir -p "$FB_ROOT/intl" "$STATE/fbdata" "$FB_LOCK" "$FB_TMP"
  for entry in plugins lib firebird.msg plugins.conf UDF; do
    if [ -e "$dist/$entry" ] && [ ! -L "$FB_ROOT/$entry" ]; then ln -s "$dist/$entry" "$FB_ROOT/$entry"; fi
  done
  cp -L "$dist/intl/fbintl.conf" "$dist/intl/libfbintl.so" "$FB_ROOT/intl/"
  cat >"$FB_ROOT/firebird.conf" <<CONF
# Test server of scripts/servers.sh; nothing else uses this root.
RemoteServicePort = $FB_PORT
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $FB_ROOT/security3.fdb
IpcName = tarnwick_test_$FB_PORT
CONF
  cat >"$FB_ROOT/databases.conf" <<CONF
security.db = $FB_ROOT/security3.fdb
CONF
  if [ ! -s "$FB_PASSWORD_FILE" ] || [ ! -f "$FB_ROOT/security3.fdb" ]; then
    step "setting the test server's SYSDBA password (embedded, in $FB_ROOT/security3.fdb)"
    cp /var/lib/firebird/3.0/system/security3.fdb "$FB_ROOT/security3.fdb"
    chown root:root "$FB_ROOT/security3.fdb"
    (umask 077; head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 >"$FB_PASSWORD_FILE")
    # Embedded, through our own root and lock folder: the running servers never see it.
    FIREBIRD=$FB_ROOT FIREBIRD_LOCK=$FB_LOCK FIREBIRD_TMP=$FB_TMP TMPDIR=$FB_TMP isql-fb -q -user SYSDBA "$FB_ROOT/security3.fdb" >/dev/null <<SQL
CREATE OR ALTER USER SYSDBA PASSWORD '$(fb_password)' USING PLUGIN Srp;
COMMIT;
SQL
  fi
  step "handing the test server's folders to the firebird user"
  chown -R firebird:firebird "$STATE/fbdata" "$FB_LOCK" "$FB_TMP" "$FB_ROOT/security3.fdb"
  chmod 0770 "$FB_LOCK" "$FB_TMP"
  chmod 0660 "$FB_ROOT/security3.fdb"
  chmod o+x "$STATE" "$FB_ROOT"
  reachable_by firebird "$FB_LOCK"
}

fb_start() {
  mkdir -p "$STATE"
  if fb_running; then
    step "creating the database owner $FB_OWNER on the running test server"
    [ -s "$FB_OWNER_PASSWORD_FILE" ] || fb_owner
    return 0
  fi
  step "checking the port $FB_PORT of the Firebird test server"
  if port_open "$FB_PORT"; then
    echo "port $FB_PORT is taken by another program; set TARNWICK_TEST_FB_PORT" >&2
    false
  fi
  fb_layout
  step "starting the Firebird test server on port $FB_PORT" "$FB_ROOT/firebird.log"
  rm -f "$FB_PIDFILE"
  touch "$FB_PIDFILE"
  chown firebird:firebird "$FB_PIDFILE"
  # The package does not start its service inside a container; fbguard restarts the
  # server process should it die. Its sort and temporary files go to a folder of ours that the
  # firebird user owns, whatever $TMPDIR the caller has.
  su -s /bin/sh firebird -c "cd '$STATE' && FIREBIRD='$FB_ROOT' FIREBIRD_LOCK='$FB_LOCK' FIREBIRD_TMP='$FB_TMP' TMPDIR='$FB_TMP' exec /usr/sbin/fbguard -pidfile '$FB_PIDFILE' -daemon -forever"
  for _ in $(seq 1 50); do
    if fb_running && port_open "$FB_PORT"; then
      step "creating the database owner $FB_OWNER on the test server"
      fb_owner
      return 0
    fi
    sleep 0.2
  done
  echo "firebird test server did not start on port $FB_PORT" >&2
  false
}

fb_stop() {
  local server guard pids
  server=$(fb_server_pid) || return 0
  guard=$(fb_guard_pid || true)
  # The guard first, or it would start the server again; it ends its server as it goes.
  pids="$guard $server"
  kill $pids 2>/dev/null || true
  for _ in $(seq 1 50); do
    if ! kill -0 $pids 2>/dev/null; then
      rm -f "$FB_PIDFILE"
      return 0
    fi
    sleep 0.2
  done
  kill -9 $pids 2>/dev/null || true
  rm -f "$FB_PIDFILE"
}

mariadb_start() {
  local dir=$STATE/mariadb
  if [ -S "$dir/s.sock" ] && mariadb -S "$dir/s.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then
    return 0
  fi
  step "preparing the MariaDB test server's folder $dir"
  rm -rf "$dir"
  mkdir -p "$dir/tmp"
  chown -R mysql:mysql "$dir"
  chmod 0700 "$dir/tmp"
  chmod o+x "$STATE"
  reachable_by mysql "$dir"
  # The server's temporary files (InnoDB's among them) in a folder of its own: it runs as
  # mysql, which cannot write in a private $TMPDIR.
  step "creating the MariaDB test server's data folder" "$STATE/mariadb-install.log"
  TMPDIR=$dir/tmp mariadb-install-db --datadir="$dir/data" --user=mysql --auth-root-authentication-method=socket \
      --tmpdir="$dir/tmp" >"$STATE/mariadb-install.log" 2>&1
  step "starting the MariaDB test server on port $MARIADB_PORT" "$STATE/mariadb.log"
  (TMPDIR=$dir/tmp mariadbd --datadir="$dir/data" --socket="$dir/s.sock" --port="$MARIADB_PORT" --bind-address=127.0.0.1 \
      --user=mysql --pid-file="$dir/mariadb.pid" --tmpdir="$dir/tmp" --skip-log-bin >"$STATE/mariadb.log" 2>&1 &)
  local up=0
  for _ in $(seq 1 100); do
    if mariadb -S "$dir/s.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then up=1; break; fi
    sleep 0.2
  done
  if [ "$up" != 1 ]; then
    echo "the MariaDB test server did not answer on $dir/s.sock within 20 s" >&2
    false
  fi
  step "creating the messaging database and user on the MariaDB test server"
  mariadb -S "$dir/s.sock" -uroot <<SQL
CREATE DATABASE IF NOT EXISTS tarnwick_msg CHARACTER SET utf8;
CREATE USER IF NOT EXISTS 'tarnwick'@'127.0.0.1' IDENTIFIED BY 'tarnwick-test';
GRANT ALL ON tarnwick_msg.* TO 'tarnwick'@'127.0.0.1';
FLUSH PRIVILEGES;
SQL
}

mariadb_stop() {
  local dir=$STATE/mariadb
  if [ -S "$dir/s.sock" ]; then
    mariadb -S "$dir/s.sock" -uroot -e shutdown >/dev/null 2>&1 || true
  fi
}

# The FTP server of the picture-upload tests: pyftpdlib on loopback, its own folder and port.
FTP_PORT=${TARNWICK_TEST_FTP_PORT:-33021}
FTP_USER=tarnwick
FTP_PASSWORD=${TARNWICK_TEST_FTP_PASSWORD:-tarnwick-ftp-test}

ftp_start() {
  local dir=$STATE/ftp
  if [ -f "$dir/ftp.pid" ] && kill -0 "$(cat "$dir/ftp.pid")" 2>/dev/null; then return 0; fi
  step "starting the FTP test server on port $FTP_PORT" "$dir/ftp.log"
  mkdir -p "$dir/root"
  /usr/bin/python3 "$ROOT/tests/peers/ftp_server.py" \
      "$FTP_PORT" "$dir/root" "$FTP_USER" "$FTP_PASSWORD" >"$dir/ftp.log" 2>&1 &
  echo $! >"$dir/ftp.pid"
  for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/$FTP_PORT) 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  echo "ftp server did not start" >&2
  false
}

ftp_stop() {
  local dir=$STATE/ftp
  if [ -f "$dir/ftp.pid" ]; then
    kill "$(cat "$dir/ftp.pid")" 2>/dev/null || true
    rm -f "$dir/ftp.pid"
  fi
}

ftp_exports() {
  echo "export TARNWICK_TEST_FTP_HOST=127.0.0.1"
  echo "export TARNWICK_TEST_FTP_PORT=$FTP_PORT"
  echo "export TARNWICK_TEST_FTP_USER=$FTP_USER"
  echo "export TARNWICK_TEST_FTP_PASSWORD=$FTP_PASSWORD"
  echo "export TARNWICK_TEST_FTP_ROOT=$STATE/ftp/root"
}

case "${1:-}" in
  start)
    mkdir -p "$STATE"
    fb_start >&2
    mariadb_start >&2
    ftp_start >&2
    echo "export TARNWICK_TEST_FB_HOST=127.0.0.1/$FB_PORT"
    echo "export TARNWICK_TEST_FB_DATA=$STATE/fbdata"
    echo "export TARNWICK_TEST_FB_PASSWORD='$(fb_password)'"
    echo "export TARNWICK_TEST_FB_OWNER=$FB_OWNER"
    echo "export TARNWICK_TEST_FB_OWNER_PASSWORD='$(fb_owner_password)'"
    echo "export TARNWICK_TEST_FB_CONTROL='$ROOT/scripts/servers.sh'"
    echo "export TARNWICK_SERVER_STATE='$STATE'"
    echo "export TARNWICK_TEST_FB_PORT=$FB_PORT"
    echo "export TARNWICK_TEST_MYSQL_HOST=127.0.0.1"
    echo "export TARNWICK_TEST_MYSQL_PORT=$MARIADB_PORT"
    echo "export TARNWICK_TEST_MYSQL_DB=tarnwick_msg"
    echo "export TARNWICK_TEST_MYSQL_USER=tarnwick"
    echo "export TARNWICK_TEST_MYSQL_PASSWORD=tarnwick-test"
    ftp_exports
    ;;
  stop) fb_stop; mariadb_stop; ftp_stop ;;
  fb-stop) fb_stop ;;
  fb-start) fb_start ;;
  fb-restore-as-owner) fb_restore_as_owner "$2" "$3" ;;
  *) echo "usage: $0 start|stop|fb-start|fb-stop|fb-restore-as-owner FILE.fdb SERVER-PATH" >&2; exit 2 ;;
esac
