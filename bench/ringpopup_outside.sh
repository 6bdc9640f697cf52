#!/usr/bin/env bash
# Ring to pop-up of the real program, measured from outside it. Tarnwick starts as a user
# starts it (stored login, RECALL) on a copy of the ring benchmark's database (100,000
# contacts, 1,000,000 call rows, forced writes as delivered) with its cti.ini pointing at the
# scripted manager peer (tests/peers/ami_peer.py), a process of its own on loopback TCP that
# speaks the newer vocabulary (DialBegin/DialEnd). The peer rings RINGS times, each time
# another known caller, and logs the CLOCK_MONOTONIC time just before the ringing events go
# on the socket; map_watch, a bare X client on the same Xvfb, logs the CLOCK_MONOTONIC time
# at which each known-caller pop-up is mapped. Ring time = pop-up mapped - ring sent.
# Two times a ring: the first pop-up mapped (the number's, when the look-up has not answered
# yet) and the pop-up that names the caller (the known-caller pop-up, the tallest window of
# that title: it holds the photo).
# The same rings, in the same run and load, also go to the bare twin (bench/bare/bare_popup):
# a plain Qt program that reads the same manager frames from the same peer and, for each ring,
# runs one prepared keyed look-up (the phone search keys joined to the contacts) on an embedded
# connection to the same database, opened and warmed before the first ring, and maps its window,
# built before the first ring, with the caller's name; it writes no call row. Its first map
# names the caller. The ratio of the named pop-up's 95th percentiles is printed, so the figure
# holds on a loaded machine too.
# Beside it, the same callers' keyed look-up alone and the call row alone (ring_lookup, an
# embedded connection in a process of its own). Each is run quiet, then with all cores but
# one busy (shell busy loops); the load average of each run is printed, as other work on the
# machine counts too. Afterwards the call rows the program wrote are read back with isql-fb:
# one row a ring, each with the caller's name.
#
# The peer and the watcher stand for the exchange and the eye. They run at normal priority,
# as on an office PC, so the load delays them as it delays the program;
# TARNWICK_BENCH_RT=1 runs them at a real-time priority where the system lets them (chrt),
# so that the load delays only the program and the X server. The first ring of the session
# is printed on its own beside the figures of all rings. Nothing here fails on a slow
# machine: it prints numbers.
#
#   bench/ringpopup_outside.sh [BUILD_DIR] [RINGS]       (needs xvfb; build first:
#       cmake --build build --target Tarnwick bench_ringpopup ring_lookup map_watch bare_popup)
# The first run fills the benchmark database through bench_ringpopup (several minutes);
# later runs copy the kept file. TARNWICK_BENCH_DISPLAY (default :94) and
# TARNWICK_BENCH_AMI_PORT (default 15238) choose the display and the peer's port;
# TARNWICK_BENCH_LOADS="quiet busy" which runs to make; TARNWICK_BENCH_EVERY the seconds
# between rings (default 1.5; the first ring comes 6 s after the peer starts, so a run with
# TARNWICK_BENCH_EVERY=5.5 shows whether a slow first ring is the first or only the one after
# a quiet spell: on a virtual machine every ring after seconds of idling is slower, however
# many came before); TARNWICK_BENCH_WRAP a command the
# measured program runs under (e.g. "strace -f -ttt -o /tmp/ring.strace" to see where a ring
# waits); TARNWICK_BENCH_KEEP a folder that keeps the logs of the runs.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
RINGS=${2:-50}
LOADS=${TARNWICK_BENCH_LOADS:-quiet busy}
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:94}
PORT=${TARNWICK_BENCH_AMI_PORT:-15238}
ISQL=$(command -v isql-fb || command -v isql)
TITLE="발신자 정보 확인"

PROGRAM=${TARNWICK_BENCH_PROGRAM:-$BUILD/program/Tarnwick}
BARE=$BUILD/bench/bare_popup
for tool in "$PROGRAM" "$BUILD/bench/bench_ringpopup" "$BUILD/bench/ring_lookup" "$BUILD/bench/map_watch" "$BARE"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done

. "$ROOT/bench/outside_common.sh"
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The benchmark database, filled once by the in-process ring benchmark and kept beside it.
KEPT=$BUILD/bench/bench_ringpopup_filled.fdb
if [ ! -f "$KEPT" ] || [ "$KEPT" -ot "$BUILD/db/tarnwickdb.fdb" ]; then
  echo "filling the benchmark database (100,000 contacts, 1,000,000 call rows) ..." >&2
  "$BUILD/bench/bench_ringpopup" --benchmark_filter=BM_BareLookupCaller >/dev/null
fi
fbstat -h "$KEPT" | grep -q 'force write' && WRITES=on || WRITES=off

# Known callers spread over the table: the mobile numbers the benchmark gave contacts
# 0..99,999 ("010)1000-0000" for contact 0), without separators as an exchange sends them.
# The look-up gets them as the program shows them ("010)1000-0777").
CALLERS=()
SHOWN=()
for i in $(seq 0 $((RINGS - 1))); do
  c=$(((i * 1999 + 777) % 100000))
  CALLERS+=("$(printf '010%04d%04d' $((1000 + c / 10000)) $((c % 10000)))")
  SHOWN+=("$(printf '010)%04d-%04d' $((1000 + c / 10000)) $((c % 10000)))")
done
RING_LIST=$(IFS=,; echo "${CALLERS[*]}")

Xvfb "$DISPLAY_NO" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=$DISPLAY_NO QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Real-time priority for the peer and the watcher only when asked for and allowed.
PRIO=()
if [ "${TARNWICK_BENCH_RT:-0}" = 1 ] && chrt -f 10 true 2>/dev/null; then PRIO=(chrt -f 10); fi
echo "program $PROGRAM; peer and watcher at $([ ${#PRIO[@]} -gt 0 ] && echo 'real-time' || echo 'normal') priority" >&2

BUSY=()
start_busy() {
  local n
  n=$(($(nproc) - 1))
  for _ in $(seq "$n"); do
    sh -c 'while :; do :; done' &
    BUSY+=($!)
    PIDS+=($!)
  done
  sleep 2
}
stop_busy() {
  local p
  for p in "${BUSY[@]}"; do kill "$p" 2>/dev/null || true; done
  BUSY=()
  sleep 2
}

# A program folder: the database copy and the stored login; the first start puts a token in
# place of the stored password, as every start after the first one finds it.
make_home() {
  local home=$1
  mkdir -p "$home/Database" "$home/system"
  cp "$KEPT" "$home/Database/tarnwickdb.fdb"
  chmod 0600 "$home/Database/tarnwickdb.fdb"
  printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\n' \
    "$home/Database" >"$home/system/Tarnwick.ini"
  tokenize_login "$home"
  # The pop-up closes itself after a second, so that every ring opens a new one.
  printf '[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\ncti_popup_mode=1\r\nmaninfo_mode=0\r\nview_time=1\r\ncti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port=%s\r\ncti_mypbx_id=admin\r\ncti_mypbx_pwd=mirabelt\r\n' \
    "$PORT" >"$home/system/cti.ini"
  chmod 0600 "$home/system/cti.ini"
}

# One measured run: ring times (ms), one a line, in $out.rings; the peer's and the watcher's logs.
# WHO is "program" (Tarnwick on the program folder) or "bare" (the bare pop-up on its database).
run_rings() {
  local home=$1 out=$2 who=${3:-program}
  "${PRIO[@]}" "$BUILD/bench/map_watch" "$TITLE" >"$out.maps" &
  local watch=$!
  PIDS+=("$watch")
  for _ in $(seq 100); do grep -q ready "$out.maps" 2>/dev/null && break; sleep 0.05; done
  "${PRIO[@]}" python3 "$ROOT/tests/peers/ami_peer.py" --port "$PORT" --vocabulary 2 --ring "$RING_LIST" \
    --calls "$RINGS" --first 6 --ring-for 0.5 --every "${TARNWICK_BENCH_EVERY:-1.5}" --log "$out.sent" >"$out.peer" 2>&1 &
  local peer=$!
  PIDS+=("$peer")
  # The bare pop-up connects once: the peer must listen first (a loaded machine starts it late).
  for _ in $(seq 200); do grep -q "manager peer on" "$out.peer" 2>/dev/null && break; sleep 0.05; done
  if [ "$who" = bare ]; then
    "$BARE" "$home/Database/tarnwickdb.fdb" "$PORT" 201 "$TITLE" >"$out.program" 2>&1 &
  else
    # shellcheck disable=SC2086 # the wrapper is words
    TARNWICK_HOME=$home ${TARNWICK_BENCH_WRAP:-} "$PROGRAM" RECALL >"$out.program" 2>&1 &
  fi
  local program=$!
  PIDS+=("$program")
  local waited=0
  until grep -q "calls played" "$out.peer" 2>/dev/null; do
    sleep 0.5
    waited=$((waited + 1))
    if [ "$waited" -gt $((RINGS * 8 + 240)) ] || ! kill -0 "$program" 2>/dev/null; then
      echo "the rings did not finish (see $out.peer)" >&2
      break
    fi
  done
  uptime | sed 's/.*load average: /load average /' >"$out.load"
  sleep 1.5
  kill "$program" 2>/dev/null || true
  # Both end in order at SIGTERM; a program that does not is told, and ended.
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$program" 2>/dev/null || true
  local status=0
  wait "$program" 2>/dev/null || status=$?
  [ "$status" -eq 0 ] || echo "$who ended with status $status at SIGTERM" >&2
  kill "$peer" "$watch" 2>/dev/null || true
  wait "$peer" "$watch" 2>/dev/null || true
  # Each ring takes the first pop-up mapped after it was sent and before the next ring, and the
  # first of those that names the caller (the tallest of the run's windows; every one of the
  # bare twin's): "<first ms> <named ms> <ring>", "-" for a ring that showed no name.
  awk -v who="$who" '
    $1 == "ring" { n++; sent[n] = $4 }
    $1 == "map" { m++; map[m] = $2; h[m] = $4 + 0; if (h[m] > tallest) tallest = h[m] }
    END {
      j = 1
      for (i = 1; i <= n; i++) {
        while (j <= m && map[j] < sent[i]) j++
        first = "-"; named = "-"
        for (k = j; k <= m && (i == n || map[k] < sent[i + 1]); k++) {
          if (first == "-") first = sprintf("%.3f", (map[k] - sent[i]) / 1e6)
          if (named == "-" && (who == "bare" || h[k] == tallest)) named = sprintf("%.3f", (map[k] - sent[i]) / 1e6)
        }
        j = k
        if (first == "-") missed++
        if (named == "-") unnamed++
        printf "%s %s %d\n", first, named, i
      }
      if (missed) printf "%d rings showed no pop-up\n", missed > "/dev/stderr"
      if (unnamed) printf "%d rings showed no named pop-up\n", unnamed > "/dev/stderr"
    }' "$out.sent" "$out.maps" >"$out.rings"
}

# The call rows the program wrote during the run: rows of the peer's calls, and those of
# them that name a contact.
read_back_rows() {
  local db=$1
  "$ISQL" -q -ch UTF8 -user SYSDBA "$db" <<'SQL' | awk 'NF == 2 && $1 ~ /^[0-9]+$/ { print $1, $2 }'
SELECT COUNT(*), SUM(CASE WHEN ADDROID <> '' AND NAME STARTING WITH '고객' THEN 1 ELSE 0 END)
FROM CTI WHERE CALLERSID STARTING WITH '1700000';
SQL
}

printf '%-6s %-40s %8s %8s %8s %5s   %s\n' load what "med ms" "p95 ms" "max ms" n "load average during the run"
for load in $LOADS; do
  home=$WORK/home-$load
  make_home "$home"
  [ "$load" = busy ] && start_busy
  run_rings "$home" "$WORK/$load"
  run_rings "$home" "$WORK/$load-bare" bare
  lookups=$("$BUILD/bench/ring_lookup" "$home/Database/tarnwickdb.fdb" "${SHOWN[@]}")
  uptime | sed 's/.*load average: /load average /' >"$WORK/$load.lookupload"
  [ "$load" = busy ] && stop_busy
  read -r med p95 max n < <(awk '$1 != "-" { print $1 }' "$WORK/$load.rings" | stats)
  printf '%-6s %-40s %8s %8s %8s %5s   %s\n' "$load" "Tarnwick ring -> first pop-up mapped" "$med" "$p95" "$max" "$n" "$(cat "$WORK/$load.load")"
  read -r med p95 max n < <(awk '$2 != "-" { print $2 }' "$WORK/$load.rings" | stats)
  first=$(awk '$3 == 1 { print $2 }' "$WORK/$load.rings")
  printf '%-6s %-40s %8s %8s %8s %5s\n' "$load" "Tarnwick ring -> named pop-up mapped" "$med" "$p95" "$max" "$n"
  printf '%-6s %-40s %8s\n' "$load" "named, first ring of the session" "${first:-none}"
  printf '%-6s %-40s %8s\n' "$load" "rings first shown without the name" "$(awk '$1 != $2 { k++ } END { print k + 0 }' "$WORK/$load.rings")"
  program_p95=$p95
  read -r med p95 max n < <(awk '$2 != "-" { print $2 }' "$WORK/$load-bare.rings" | stats)
  first=$(awk '$3 == 1 { print $2 }' "$WORK/$load-bare.rings")
  printf '%-6s %-40s %8s %8s %8s %5s   %s\n' "$load" "bare twin ring -> named window mapped" "$med" "$p95" "$max" "$n" "$(cat "$WORK/$load-bare.load")"
  printf '%-6s %-40s %8s\n' "$load" "first ring of the bare session" "${first:-none}"
  printf '%-6s %-40s %8s\n' "$load" "named p95 Tarnwick / p95 bare" \
    "$(awk -v a="$program_p95" -v b="$p95" 'BEGIN { if (b + 0 > 0 && a != "-") printf "%.2fx", a / b; else print "-" }')"
  echo "$lookups" | awk '$1 == "lookup" && $3 != 1 { bad++ } END { if (bad) print bad " look-ups did not find exactly one contact" > "/dev/stderr" }'
  read -r med p95 max n < <(echo "$lookups" | awk '$1 == "lookup" { print $2 }' | stats)
  printf '%-6s %-40s %8s %8s %8s %5s   %s\n' "$load" "keyed look-up alone (embedded)" "$med" "$p95" "$max" "$n" "$(cat "$WORK/$load.lookupload")"
  read -r med p95 max n < <(echo "$lookups" | awk '$1 == "callrow" { print $2 }' | stats)
  printf '%-6s %-40s %8s %8s %8s %5s\n' "$load" "call row alone (forced writes $WRITES)" "$med" "$p95" "$max" "$n"
  read -r rows named < <(read_back_rows "$home/Database/tarnwickdb.fdb")
  printf '%-6s %-40s %s of %s rings, %s naming the caller\n' "$load" "call rows read back (isql-fb)" "$rows" "$RINGS" "$named"
  if [ -n "${TARNWICK_BENCH_KEEP:-}" ]; then
    mkdir -p "$TARNWICK_BENCH_KEEP"
    cp "$WORK/$load".* "$TARNWICK_BENCH_KEEP/"
  fi
done
