#!/usr/bin/env bash
# A ring while the database server stalls, measured from outside the program. Tarnwick runs in
# server mode on a copy of the empty database on the test Firebird server (one known caller
# in it), its cti.ini pointing at the scripted manager peer (tests/peers/ami_peer.py). Once the
# main window is up, the server's process is held with SIGSTOP for STALL seconds; the peer
# rings in the middle of the stall. ping_watch (the display's window manager) pings the main
# window every 20 ms and the longest wait for an answer from the hold on is printed; map_watch logs
# when the caller pop-up is mapped, against the peer's log of when the ring went on the socket.
# Afterwards the call's row is read back with isql-fb: it is there, with the caller's name.
# A benchmark, never a test: nothing here fails on a slow machine; it prints numbers.
# No bare twin: the figures are held against the user's goals (a ping answered within 100 ms
# through the stall, the pop-up and the call's row despite it); the ring itself beside its bare
# twin is bench/ringpopup_outside.sh's.
#
# TARNWICK_BENCH_QUIT=1 ends the program instead, with the ring's row still queued: SIGTERM
# 4 s after the ring, the server still held. Printed: the ms from the signal to the process's
# end, its exit status, and whether the row the program could not write names the call in
# log/cti_unwritten.txt (the server is let go only once the program has ended).
#
#   bench/ringstall_outside.sh [BUILD_DIR] [RUNS] [STALL_SECONDS]
# Needs xvfb and the test servers (eval "$(scripts/servers.sh start)" first: it reads
# TARNWICK_SERVER_STATE, TARNWICK_TEST_FB_HOST, TARNWICK_TEST_FB_DATA, TARNWICK_TEST_FB_PASSWORD),
# and, built: Tarnwick ping_watch map_watch. The server's process is held by its process id
# (the pid file of the test servers' state), never another server of the machine.
# TARNWICK_BENCH_DISPLAY (default :95) and TARNWICK_BENCH_AMI_PORT (default 15239) choose the
# display and the peer's port; TARNWICK_BENCH_KEEP a folder that keeps each run's logs (with
# every ping: "ping <sent ns> <answered ns>").
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-3}
STALL=${3:-25}
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:95}
PORT=${TARNWICK_BENCH_AMI_PORT:-15239}
QUIT=${TARNWICK_BENCH_QUIT:-0}
ISQL=$(command -v isql-fb || command -v isql)
PROGRAM=${TARNWICK_BENCH_PROGRAM:-$BUILD/program/Tarnwick}
TITLE="발신자 정보 확인"
CALLER=01012345678

for tool in "$PROGRAM" "$BUILD/bench/ping_watch" "$BUILD/bench/map_watch"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done
for v in TARNWICK_SERVER_STATE TARNWICK_TEST_FB_HOST TARNWICK_TEST_FB_DATA TARNWICK_TEST_FB_PASSWORD; do
  [ -n "${!v:-}" ] || { echo "$v is not set: start the test servers first" >&2; exit 1; }
done
SERVER_PID=$(cat "$TARNWICK_SERVER_STATE/fbguard.pid")
kill -0 "$SERVER_PID" || { echo "the test server does not run" >&2; exit 1; }

. "$(dirname "$0")/outside_common.sh"
start_outside_x "$DISPLAY_NO" 1600x900
# Each run's processes start in a $(...) subshell, whose variables the exit never sees: their
# ids go into a file. The end lets the server go, ends them and the X server, and waits for
# exactly those: a bare `wait` would wait for the X server before anything ended it.
RUN_PIDS=$WORK/pids
: >"$RUN_PIDS"
track() { echo "$1" >>"$RUN_PIDS"; }
finish() {
  local p pids
  kill -CONT "$SERVER_PID" 2>/dev/null || true
  pids=$(cat "$RUN_PIDS" 2>/dev/null || true)
  for p in $pids "$XPID"; do kill "$p" 2>/dev/null || true; done
  for p in $pids "$XPID"; do
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap finish EXIT
trap 'exit 130' INT TERM

sql() { "$ISQL" -q -ch UTF8 -user SYSDBA -password "$TARNWICK_TEST_FB_PASSWORD" "$TARNWICK_TEST_FB_HOST:$1"; }

# A program folder on its own copy of the database on the server, with the stored login made
# a token by a first start, and the exchange link pointing at the peer.
make_home() {
  local home=$1 data=$2
  mkdir -p "$home/system" "$data"
  cp "$BUILD/db/tarnwickdb.fdb" "$data/tarnwickdb.fdb"
  chown -R firebird:firebird "$data" 2>/dev/null || true
  sql "$data/tarnwickdb.fdb" <<'SQL' >/dev/null
INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE) VALUES ('bench-1', 'admin', 'HQ', '홍길동', '한국상사', '010)1234-5678');
COMMIT;
SQL
  printf '[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=%s\r\ndatabasecs_address_path=%s\r\ndatabase_user=SYSDBA\r\ndatabase_password=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\n' \
    "$TARNWICK_TEST_FB_HOST" "$data" "$TARNWICK_TEST_FB_PASSWORD" >"$home/system/Tarnwick.ini"
  chmod 0600 "$home/system/Tarnwick.ini"
  tokenize_login "$home"
  printf '[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\ncti_popup_mode=1\r\nmaninfo_mode=0\r\nview_time=0\r\ncti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port=%s\r\ncti_mypbx_id=admin\r\ncti_mypbx_pwd=mirabelt\r\n' \
    "$PORT" >"$home/system/cti.ini"
  chmod 0600 "$home/system/cti.ini"
}

# One run: the main window is watched from its map for the whole stall; the server is held
# 6 s after the map and let go STALL s later; the peer rings 5 s into the stall.
# Prints "longest_ms over100 popup_ms row".
one_run() {
  local home=$1 data=$2 out=$3 watched=$((STALL + 16))
  make_home "$home" "$data"
  "$BUILD/bench/ping_watch" Tarnwick "$watched" 20 --all >"$out.ping" &
  local ping=$!
  track "$ping"
  "$BUILD/bench/map_watch" "$TITLE" >"$out.maps" &
  local maps=$!
  track "$maps"
  for _ in $(seq 100); do grep -q ready "$out.ping" 2>/dev/null && grep -q ready "$out.maps" 2>/dev/null && break; sleep 0.05; done
  TARNWICK_HOME=$home "$PROGRAM" RECALL >"$out.program" 2>&1 &
  local program=$!
  track "$program"
  for _ in $(seq 600); do mapped Tarnwick && break; sleep 0.1; done
  # The link logs in within a second or two; the first ring is 11 s after the login.
  python3 "$ROOT/tests/peers/ami_peer.py" --port "$PORT" --vocabulary 2 --ring "$CALLER" \
    --calls 1 --first 11 --ring-for 3 --every 600 --log "$out.sent" >"$out.peer" 2>&1 &
  local peer=$!
  track "$peer"
  sleep 6
  local held
  held=$(python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC))')
  kill -STOP "$SERVER_PID"
  local ended=- status=- kept=-
  if [ "$QUIT" = 1 ]; then
    # The ring comes 5 s into the stall; the signal 4 s after it.
    sleep 9
    local signalled
    signalled=$(python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC))')
    kill -TERM "$program"
    status=0
    wait "$program" || status=$?
    ended=$(python3 -c "import time; print((time.clock_gettime_ns(time.CLOCK_MONOTONIC) - $signalled) // 1000000)")
    kill -CONT "$SERVER_PID"
    grep -aq "${CALLER: -4}" "$home/log/cti_unwritten.txt" 2>/dev/null && kept=yes || kept=no
    kill "$ping" 2>/dev/null || true
  else
    sleep "$STALL"
    kill -CONT "$SERVER_PID"
  fi
  wait "$ping" || true
  [ "$QUIT" = 1 ] || sleep 3
  kill "$program" "$peer" "$maps" 2>/dev/null || true
  wait "$program" "$peer" "$maps" 2>/dev/null || true
  local longest over popup row
  # From the server's hold to the end of the watch: the start's own first paints are not the
  # stall's.
  longest=$(awk -v from="$held" '/^ping / && $2 >= from { w = ($3 - $2) / 1e6; if (w > m) m = w } END { printf "%.1f", m }' "$out.ping")
  over=$(awk -v from="$held" '/^ping / && $2 >= from && ($3 - $2) > 1e8 { n++ } END { print n + 0 }' "$out.ping")
  popup=$(awk '$1 == "ring" { sent = $4 } $1 == "map" && sent && $2 > sent && !done { printf "%.0f", ($2 - sent) / 1e6; done = 1 }' \
    "$out.sent" "$out.maps")
  row=$(sql "$data/tarnwickdb.fdb" <<'SQL' | awk 'NF >= 1 && $1 != "NAME" && $1 !~ /^=+$/ {print $1; exit}'
SET HEADING OFF;
SELECT TRIM(NAME) FROM CTI;
SQL
)
  if [ -n "${TARNWICK_BENCH_KEEP:-}" ]; then
    mkdir -p "$TARNWICK_BENCH_KEEP"
    cp "$out".* "$TARNWICK_BENCH_KEEP/"
  fi
  echo "${longest:--} ${over:--} ${popup:--} ${row:-none} $ended $status $kept"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%4s %14s %12s %16s  %-16s' run "longest ms" "over 100ms" "ring->pop-up ms" "call row (name)"
[ "$QUIT" = 1 ] && printf ' %10s %7s %8s' "ended ms" status kept
echo
LONGEST=() POPUPS=()
for run in $(seq "$RUNS"); do
  read -r longest over popup row ended status kept <<<"$(one_run "$WORK/home-$run" "$TARNWICK_TEST_FB_DATA/ringstall-$$-$run" "$WORK/run-$run")"
  printf '%4s %14s %12s %16s  %-16s' "$run" "$longest" "$over" "$popup" "$row"
  [ "$QUIT" = 1 ] && printf ' %10s %7s %8s' "$ended" "$status" "$kept"
  echo
  LONGEST+=("$longest") POPUPS+=("$popup")
  rm -rf "$TARNWICK_TEST_FB_DATA/ringstall-$$-$run"
done
stats() {
  sort -g | awk '{ a[NR] = $1 } END {
    if (NR == 0) { print "- - -"; exit }
    p = int(0.95 * NR + 0.999999); if (p > NR) p = NR
    printf "%s %s %s\n", (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[p], a[NR] }'
}
read -r med p95 max < <(printf '%s\n' "${LONGEST[@]}" | grep -v '^-$' | stats)
printf 'longest unanswered ping during a %s s stall: median %s ms, p95 %s ms, max %s ms\n' "$STALL" "$med" "$p95" "$max"
read -r med p95 max < <(printf '%s\n' "${POPUPS[@]}" | grep -v '^-$' | stats)
printf 'ring -> pop-up during the stall: median %s ms, p95 %s ms, max %s ms\n' "$med" "$p95" "$max"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
