#!/usr/bin/env bash
# Starts and stops the servers the tests use, on loopback only, with data in a scratch folder.
#   scripts/servers.sh start   -> prints "export VAR=value" lines for the tests
#   scripts/servers.sh stop
#   scripts/servers.sh fb-stop | fb-start   (the lost-connection test drives these)
set -euo pipefail

STATE=${TARNWICK_SERVER_STATE:-/tmp/tarnwick-test-servers}
MARIADB_PORT=${TARNWICK_TEST_MYSQL_PORT:-33306}
FB_PORT=3050
FB_LOCK=$STATE/fb-lock

fb_password() {
  # The server package keeps the SYSDBA password it generated here.
  sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/firebird/3.0/SYSDBA.password 2>/dev/null | head -n1
}

fb_running() { pgrep -x firebird >/dev/null 2>&1; }

fb_start() {
  mkdir -p "$STATE/fbdata" "$FB_LOCK"
  chown firebird:firebird "$STATE/fbdata" "$FB_LOCK"
  chmod 0770 "$FB_LOCK"
  if ! fb_running; then
    # The package does not start its service inside a container; fbguard restarts the
    # server process should it die.
    su -s /bin/sh firebird -c "FIREBIRD_LOCK=$FB_LOCK /usr/sbin/fbguard -daemon -forever"
  fi
  for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/$FB_PORT) 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  echo "firebird server did not start" >&2
  return 1
}

fb_stop() {
  pkill -x fbguard 2>/dev/null || true
  pkill -x firebird 2>/dev/null || true
  for _ in $(seq 1 50); do
    fb_running || return 0
    sleep 0.2
  done
  pkill -9 -x firebird 2>/dev/null || true
}

mariadb_start() {
  local dir=$STATE/mariadb
  if [ -S "$dir/s.sock" ] && mariadb -S "$dir/s.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then
    return 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  chown mysql:mysql "$dir"
  mariadb-install-db --datadir="$dir/data" --user=mysql --auth-root-authentication-method=socket >"$STATE/mariadb-install.log" 2>&1
  (mariadbd --datadir="$dir/data" --socket="$dir/s.sock" --port="$MARIADB_PORT" --bind-address=127.0.0.1 \
      --user=mysql --pid-file="$dir/mariadb.pid" --skip-log-bin >"$STATE/mariadb.log" 2>&1 &)
  for _ in $(seq 1 100); do
    if mariadb -S "$dir/s.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then break; fi
    sleep 0.2
  done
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

case "${1:-}" in
  start)
    mkdir -p "$STATE"
    fb_start >&2
    mariadb_start >&2
    echo "export TARNWICK_TEST_FB_HOST=127.0.0.1"
    echo "export TARNWICK_TEST_FB_DATA=$STATE/fbdata"
    echo "export TARNWICK_TEST_FB_PASSWORD='$(fb_password)'"
    echo "export TARNWICK_TEST_FB_CONTROL='$(cd "$(dirname "$0")" && pwd)/servers.sh'"
    echo "export TARNWICK_TEST_MYSQL_HOST=127.0.0.1"
    echo "export TARNWICK_TEST_MYSQL_PORT=$MARIADB_PORT"
    echo "export TARNWICK_TEST_MYSQL_DB=tarnwick_msg"
    echo "export TARNWICK_TEST_MYSQL_USER=tarnwick"
    echo "export TARNWICK_TEST_MYSQL_PASSWORD=tarnwick-test"
    ;;
  stop) fb_stop; mariadb_stop ;;
  fb-stop) fb_stop ;;
  fb-start) fb_start ;;
  *) echo "usage: $0 start|stop|fb-start|fb-stop" >&2; exit 2 ;;
esac
