#!/usr/bin/env bash
# A database server that stops answering in the middle of the day, measured from outside the
# program. Tarnwick starts as a user starts it (stored login, RECALL) in server mode on a copy
# of the empty database on the test Firebird server (scripts/servers.sh start), reached through
# the loopback proxy of the tests (tests/peers/vanishing_proxy.py). Once the main window is up,
# the proxy holds every byte for HOLD seconds with the connections left open (what a client
# sees when the server's packets are dropped or its process is stopped), and a quick search is
# typed into the name field and entered (xdotool) one second into it. ping_watch, the
# display's window manager, sends the main window _NET_WM_PING every 20 ms throughout and logs
# each answer; map_watch logs when the message box ("확인") is mapped.
#   told      ms from the Enter to the box that names the server (goal: at most 15,000)
#   held      the longest unanswered ping in that time (the window's thread in the read)
#   after     the longest unanswered ping from the box to the end of the stall (goal: under
#             100 ms: the window answers at once after it)
# The load average is printed with each run. A benchmark, never a test: nothing here fails.
# No bare twin: the goals are the user's (told within 15 s, answered within 100 ms after), and a
# bare program that waits on the held server would only show the wait the program must not.
# TARNWICK_STALL_KIND chooses how the server goes (default hold): hold (nothing forwarded either
# way, the connections left open: a stopped server or a network that drops every packet),
# vanish (every connection cut, a new connect taken and never answered: a server gone from the
# network) or refuse (every connection cut, a new connect closed at once: a stopped service).
# Each ends after HOLD seconds, when forwarding goes on.
#   bench/serverstall_outside.sh [BUILD_DIR] [RUNS] [HOLD]      (needs xvfb, xdotool and the
#       test servers: eval "$(scripts/servers.sh start)"; build Tarnwick, ping_watch, map_watch)
# TARNWICK_STALL_PROGRAM may name another build's program folder (a "before" figure).
# TARNWICK_STALL_FIELD="X Y" places the click into the quick search's name field (window
# coordinates) when the list's layout differs from the default one.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-3}
HOLD=${3:-60}
KIND=${TARNWICK_STALL_KIND:-hold}
case $KIND in hold | vanish | refuse) ;; *) echo "TARNWICK_STALL_KIND is hold, vanish or refuse" >&2; exit 2 ;; esac
PROGRAM=${TARNWICK_STALL_PROGRAM:-$BUILD/program}
WATCH=$BUILD/bench/ping_watch
MAPS=$BUILD/bench/map_watch
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:145}
# Where the name field of the quick search lies in the main window (docs/screens/main.png).
FIELD=${TARNWICK_STALL_FIELD:-285 152}
: "${TARNWICK_TEST_FB_HOST:?start the test servers first: eval \"\$(scripts/servers.sh start)\"}"
: "${TARNWICK_TEST_FB_DATA:?start the test servers first}"
for tool in "$PROGRAM/Tarnwick" "$WATCH" "$MAPS"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done

. "$(dirname "$0")/outside_common.sh"
start_outside_x "$DISPLAY_NO" 1600x900

now_ns() { python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC))'; }

# The proxy, its commands through a fifo.
start_proxy() {
  local target=${TARNWICK_TEST_FB_HOST/\//:}
  mkfifo "$WORK/proxy.in"
  python3 "$ROOT/tests/peers/vanishing_proxy.py" --target "$target" <"$WORK/proxy.in" >"$WORK/proxy.out" 2>&1 &
  PROXY=$!
  exec 7>"$WORK/proxy.in"
  for _ in $(seq 100); do grep -q '^port ' "$WORK/proxy.out" 2>/dev/null && break; sleep 0.05; done
  PROXY_PORT=$(awk '/^port / {print $2; exit}' "$WORK/proxy.out")
}

# A copy of the empty database on the server, its folder the server's account's.
server_database() {
  local dir=$TARNWICK_TEST_FB_DATA/stall-$1-$$
  mkdir -p "$dir"
  cp "$BUILD/db/tarnwickdb.fdb" "$dir/tarnwickdb.fdb"
  if id firebird >/dev/null 2>&1; then chown -R firebird:firebird "$dir"; fi
  echo "$dir"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); the server: $KIND for $HOLD s"
printf '%4s %9s %9s %9s %14s\n' run "told ms" "held ms" "after ms" "load (1 min)"
for run in $(seq "$RUNS"); do
  DIR=$(server_database "$run")
  start_proxy
  HOME_DIR=$WORK/home-$run
  mkdir -p "$HOME_DIR/system"
  printf '[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/%s\r\ndatabasecs_address_path=%s\r\ndatabase_user=SYSDBA\r\ndatabase_password=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\nlist_starting_maxlist=2000\r\n' \
    "$PROXY_PORT" "$DIR" "$TARNWICK_TEST_FB_PASSWORD" >"$HOME_DIR/system/Tarnwick.ini"
  chmod 600 "$HOME_DIR/system/Tarnwick.ini"
  export TARNWICK_HOME=$HOME_DIR

  : >"$WORK/pings" : >"$WORK/maps"
  "$WATCH" Tarnwick $((HOLD + 40)) 20 --all >"$WORK/pings" &
  WPID=$!
  for _ in $(seq 100); do grep -q ready "$WORK/pings" 2>/dev/null && break; sleep 0.05; done
  "$MAPS" "확인" >"$WORK/maps" &
  MPID=$!
  "$PROGRAM/Tarnwick" RECALL >/dev/null 2>&1 &
  PID=$!
  for _ in $(seq 600); do mapped Tarnwick && break; sleep 0.1; done
  sleep 3
  WIN=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -1)
  echo "$KIND" >&7
  (sleep "$HOLD"; echo resume >&7) &
  RESUME=$!
  sleep 1
  read -r FX FY <<<"$FIELD"
  xdotool mousemove --window "$WIN" "$FX" "$FY" click 1
  xdotool type --window "$WIN" "강"
  ENTER=$(now_ns)
  xdotool key --window "$WIN" Return
  sleep $((HOLD + 2))
  wait "$RESUME" 2>/dev/null || true
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  kill "$WPID" "$MPID" 2>/dev/null || true
  wait "$WPID" "$MPID" 2>/dev/null || true
  exec 7>&-
  kill "$PROXY" 2>/dev/null || true
  wait "$PROXY" 2>/dev/null || true
  rm -f "$WORK/proxy.in"
  rm -rf "$DIR"

  BOX=$(awk '/^map / {print $2; exit}' "$WORK/maps")
  END=$((ENTER + HOLD * 1000000000))
  if [ -z "$BOX" ]; then
    told=- after=-
    held=$(awk -v a="$ENTER" -v b="$END" '/^ping / && $2 >= a && $2 < b {w = ($3 - $2) / 1e6; if (w > m) m = w} END {printf "%d", m}' "$WORK/pings")
  else
    told=$(( (BOX - ENTER) / 1000000 ))
    held=$(awk -v a="$ENTER" -v b="$BOX" '/^ping / && $2 >= a && $2 < b {w = ($3 - $2) / 1e6; if (w > m) m = w} END {printf "%d", m}' "$WORK/pings")
    after=$(awk -v a="$BOX" -v b="$END" '/^ping / && $2 >= a && $2 < b {w = ($3 - $2) / 1e6; if (w > m) m = w} END {printf "%d", m}' "$WORK/pings")
  fi
  printf '%4s %9s %9s %9s %14s\n' "$run" "$told" "$held" "$after" "$(cut -d' ' -f1 /proc/loadavg)"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
