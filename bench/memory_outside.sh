#!/usr/bin/env bash
# Memory of the real program, measured from outside on an X server (Xvfb): Rss and Pss from
# /proc/PID/smaps_rollup in three states a person reaches on the first day, each beside the
# bare baseline (bare_dbwindow: an empty Qt window of the screen's size plus one embedded
# Firebird connection of the same database, through the engine root the program laid out).
#   main     the main window on an empty database (the contact list open, as it starts)
#   end      100,000 contacts, the list scrolled to its last row (a click into the grid, Ctrl+End)
#   calllog  1,000,000 calls beside the 100,000 contacts, the call log opened from its
#            tool-bar button
# TARNWICK_BENCH_DB_DIR=DIR keeps the filled databases there for the next run (the calls are
# around today: a kept file serves the day it was made). With KEEP_SMAPS=DIR the per-mapping breakdown (bench/smaps_breakdown.sh) of every program
# state is written there.
# The twin and what it does beside the program: bare_dbwindow maps the same screen-sized empty
# window and holds one embedded attach of the same file with the engine's page cache as the
# program's root sets it; it reads no rows. Less than the program on purpose: one connection
# where the program holds its read, update and writer connections, no list and no call log,
# so the difference is what those hold. Nothing more than the program.
#   bench/memory_outside.sh [BUILD_DIR] [RUNS] [STATES...]        (needs xvfb, xdotool)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
RUNS=${2:-3}
shift 2 2>/dev/null || true
STATES=("$@")
[ ${#STATES[@]} -eq 0 ] && STATES=(main end calllog)
PROGRAM=$(cd "$BUILD/program" && pwd)
BARE=$(cd "$BUILD/bench" && pwd)/bare_dbwindow
ISQL=$(command -v isql-fb || command -v isql)
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:95}
# The screen of the measurement; the call log's button lies at CALLLOG_BUTTON on it.
SCREEN=1600x900
CALLLOG_BUTTON=${TARNWICK_CALLLOG_BUTTON:-"280 44"}

. "$HERE/outside_common.sh"
start_outside_x "$DISPLAY_NO" "$SCREEN"

sql_into() { "$ISQL" -q -user SYSDBA "$1" >/dev/null; }

# $1 calls over the last two years up to tonight 23:00, the newest last, each of one of the
# 100,000 contacts.
calls_sql() {
  local base
  base="$(date +%F) 23:00:00"
  # Dialect 1 casts a timestamp to text as "14-DEC-2026 ...": the stored form is built.
  local stamp="CAST(EXTRACT(YEAR FROM @T@) AS VARCHAR(4)) || '-' || LPAD(CAST(EXTRACT(MONTH FROM @T@) AS VARCHAR(2)), 2, '0')
      || '-' || LPAD(CAST(EXTRACT(DAY FROM @T@) AS VARCHAR(2)), 2, '0') || ' ' || LPAD(CAST(EXTRACT(HOUR FROM @T@) AS VARCHAR(2)), 2, '0')
      || ':' || LPAD(CAST(EXTRACT(MINUTE FROM @T@) AS VARCHAR(2)), 2, '0') || ':'
      || LPAD(CAST(CAST(FLOOR(EXTRACT(SECOND FROM @T@)) AS INTEGER) AS VARCHAR(2)), 2, '0')"
  cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE i INTEGER = 0; DECLARE k INTEGER; DECLARE ts TIMESTAMP; DECLARE d TIMESTAMP;
DECLARE s VARCHAR(30); DECLARE e VARCHAR(30);
BEGIN
  WHILE (i < $1) DO BEGIN
    k = MOD(i * 7919 + 13, 100000);
    ts = CAST('$base' AS TIMESTAMP) - (CAST(730 AS DOUBLE PRECISION) * ($1 - i) / $1);
    d = ts + CAST(30 + MOD(i, 600) AS DOUBLE PRECISION) / 86400;
    s = ${stamp//@T@/ts};
    e = ${stamp//@T@/d};
    INSERT INTO CTI (OID, USERID, OFFICEID, SUBAL, GUBUN, STATE, TELNO, NAME, OFFICE, CSTIME, CETIME, RSTIME,
      DDNAME, DOC, ADDROID, RECFILE) VALUES (
      'b' || LPAD(CAST(:i AS VARCHAR(10)), 9, '0'), 'admin', 'HQ',
      CASE MOD(:i, 4) WHEN 2 THEN 'out' WHEN 3 THEN 'missed' ELSE 'in' END,
      CASE MOD(:i, 3) WHEN 0 THEN 'call' ELSE 'talk' END, '',
      '010)' || CAST(1000 + CAST(FLOOR(:k / 10000) AS INTEGER) AS VARCHAR(6)) || '-' || LPAD(CAST(MOD(:k, 10000) AS VARCHAR(4)), 4, '0'),
      'name' || :k, 'office', :s, :e, '', 'agent', 'memo', '240101:' || :k, '');
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

# The database of a state, made once per run; the rows go in without a flush per page.
database_of() {
  local state=$1 db=${TARNWICK_BENCH_DB_DIR:-$WORK}/db-$1-$(date +%Y%m%d).fdb
  [ -f "$db" ] && { echo "$db"; return; }
  cp "$BUILD/db/tarnwickdb.fdb" "$db"
  if [ "$state" != main ]; then
    gfix -write async -user SYSDBA "$db"
    contacts_sql 100000 | sql_into "$db"
    [ "$state" = calllog ] && calls_sql 1000000 | sql_into "$db"
    gfix -write sync -user SYSDBA "$db"
  fi
  echo "$db"
}

# Starts "$@", waits for its window titled $TITLE, does the state's action, lets it settle and
# prints "rss pss" (kB).
measure() {
  local title=$1 state=$2 keep=$3; shift 3
  local pid
  "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    if mapped "$title"; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then echo "exited" >&2; break; fi
    sleep 0.01
  done
  sleep 3
  if [ "$title" = Tarnwick ]; then
    case $state in
      end) xdotool mousemove 500 300 click 1; sleep 0.5; xdotool key ctrl+End ;;
      calllog) xdotool mousemove $CALLLOG_BUTTON click 1 ;;
    esac
  fi
  sleep 8
  [ -n "$keep" ] && "$HERE/smaps_breakdown.sh" "$pid" 60 >"$keep" 2>/dev/null || true
  awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r, p}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo "0 0"
  # The embedded engine takes SIGTERM for a shutdown of its own that can outlast the run.
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

printf '%-8s %-28s %9s %9s\n' state what "Rss MB" "Pss MB"
for state in "${STATES[@]}"; do
  DB=$(database_of "$state")
  HOME_DIR=$WORK/home-$state
  rm -rf "$HOME_DIR"
  mkdir -p "$HOME_DIR/Database" "$HOME_DIR/system"
  cp "$DB" "$HOME_DIR/Database/tarnwickdb.fdb"
  # An older file's stored password: the first start makes it a token, as every later start
  # then takes it.
  printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\n' \
    "$HOME_DIR/Database" >"$HOME_DIR/system/Tarnwick.ini"
  export TARNWICK_HOME=$HOME_DIR
  measure Tarnwick main "" "$PROGRAM/Tarnwick" RECALL >/dev/null
  prog=() bare=()
  for run in $(seq "$RUNS"); do
    keep=""
    [ -n "${KEEP_SMAPS:-}" ] && keep=$KEEP_SMAPS/smaps-$state-$run.txt
    prog+=("$(measure Tarnwick "$state" "$keep" "$PROGRAM/Tarnwick" RECALL)")
    bare+=("$(FIREBIRD=$XDG_RUNTIME_DIR/tarnwick/firebird FIREBIRD_LOCK=$XDG_RUNTIME_DIR/tarnwick/firebird-lock \
      measure bare "$state" "" "$BARE" bare "$HOME_DIR/Database/tarnwickdb.fdb")")
  done
  report() {
    local what=$1; shift
    printf '%-8s %-28s %9.1f %9.1f\n' "$state" "$what" \
      "$(printf '%s\n' "$@" | awk '{print $1}' | median | awk '{print $1 / 1024}')" \
      "$(printf '%s\n' "$@" | awk '{print $2}' | median | awk '{print $1 / 1024}')"
  }
  report "Tarnwick RECALL" "${prog[@]}"
  report "bare window + connection" "${bare[@]}"
done
