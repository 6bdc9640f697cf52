#!/usr/bin/env bash
# Start-up and memory of the real program, measured from outside: the time from launch
# until the main window is mapped on an X server (Xvfb), and the program's memory from
# /proc/PID/smaps_rollup once it is up. The map time is the X server's: map_watch starts the
# program and takes the CLOCK_MONOTONIC time just before the fork and when the server's
# MapNotify of the window reaches it (no tool forked in a loop, nothing polled). Beside it,
# in the same run, the bare baseline: an isql-fb connect of the same database and a bare Qt
# window; the three starts of a run go in a random order, so that neither side always comes
# after the other. The closing table sets the medians side by side: real, bare (window +
# connect), their ratio and the spread (fastest and slowest) of each, with the load average
# before and after the runs.
# The twin and what it does beside the program: bare_window is a Qt application that maps one
# empty main window of the screen's size (the program's main window, with no widget in it);
# the isql-fb connect is a process that loads the Firebird client, makes the engine's first
# attach of the same file (embedded) and runs one statement. Less than the program: no splash,
# no login check, no contact list. More in two ways: two process starts instead of one, and
# the engine's guesses at the ICU library's name in isql-fb (some 160 loader searches), which
# the program answers without a search (core/platform/LibraryLookup).
#   bench/startup_outside.sh [BUILD_DIR] [RUNS] [CONTACTS...]
#       (needs xvfb; build first: cmake --build build --target Tarnwick bare_window map_watch)
# TARNWICK_BENCH_PROGRAM measures another build of the program (e.g. a copy of an older one)
# against the same baseline; TARNWICK_BENCH_DISPLAY (default :93) chooses the display.
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-7}
shift 2 2>/dev/null || true
COUNTS=("$@")
[ ${#COUNTS[@]} -eq 0 ] && COUNTS=(0 100000)
PROGRAM=${TARNWICK_BENCH_PROGRAM:-$(cd "$BUILD/program" && pwd)/Tarnwick}
WATCH=$(cd "$BUILD/bench" && pwd)/map_watch
BARE=${TARNWICK_BARE_WINDOW:-$(cd "$BUILD/bench" && pwd)/bare_window}
ISQL=$(command -v isql-fb || command -v isql)
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:93}

. "$(dirname "$0")/outside_common.sh"
start_outside_x "$DISPLAY_NO" 1600x900

now_ms() { date +%s%3N; }

# Milliseconds from launching "$@" until a window titled $TITLE at least $WIDTH pixels wide is
# mapped (the program's splash carries the same title but is small); the process's Pss and
# Rss (kB) one second later. Prints "ms pss rss".
measure() {
  local title=$1 width=$2; shift 2
  local out pid ms
  out=$("$WATCH" --start "$width" "$title" -- "$@" || true)
  pid=$(echo "$out" | awk '/^pid/ {print $2}')
  ms=$(echo "$out" | awk '/^mapped/ {print $2}')
  [ -n "$ms" ] || { echo "$title: no window ($out)" >&2; ms=0; }
  sleep 1
  local pss rss
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  rss=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  # Not a child of this shell: wait until it is gone, so the next start finds no instance.
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  echo "${ms%.*} $pss $rss"
}

SUMMARY=()
LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
echo "program $PROGRAM" >&2
printf '%-10s %-34s %8s %8s %8s %8s\n' contacts what "min ms" "med ms" "Pss MB" "Rss MB"
for contacts in "${COUNTS[@]}"; do
  HOME_DIR=$WORK/home-$contacts
  mkdir -p "$HOME_DIR/Database" "$HOME_DIR/system"
  DB=$HOME_DIR/Database/tarnwickdb.fdb
  cp "$BUILD/db/tarnwickdb.fdb" "$DB"
  if [ "$contacts" -gt 0 ]; then
    contacts_sql "$contacts" | "$ISQL" -q -user SYSDBA "$DB" >/dev/null
  fi
  # An older file's stored password: the first start logs in with it once and puts a token
  # in its place; the measured starts then take the token, as every later start does.
  printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\n' \
    "$HOME_DIR/Database" >"$HOME_DIR/system/Tarnwick.ini"
  export TARNWICK_HOME=$HOME_DIR
  measure Tarnwick 600 "$PROGRAM" RECALL >/dev/null
  if ! grep -q '^user_pwd=tok1\$' "$HOME_DIR/system/Tarnwick.ini"; then
    echo "the stored login did not become a token" >&2
    exit 1
  fi

  prog=() ; bare=() ; conn=()
  for _ in $(seq "$RUNS"); do
    for step in $(printf '%s\n' program connect window | shuf); do
      case $step in
        program) prog+=("$(measure Tarnwick 600 "$PROGRAM" RECALL)") ;;
        window) bare+=("$(measure bare 0 "$BARE" bare)") ;;
        connect)
          # A connect that fails (another process's shared memory of the distribution's engine
          # in the way) is not a time: it is tried again, up to three times.
          for attempt in 1 2 3; do
            t0=$(now_ms)
            if echo 'SELECT COUNT(*) FROM RDB$DATABASE;' | "$ISQL" -q -user SYSDBA "$DB" >/dev/null 2>&1; then
              conn+=("$(( $(now_ms) - t0 ))")
              break
            fi
            echo "isql-fb connect failed (attempt $attempt)" >&2
          done ;;
      esac
    done
  done
  ms_median() { printf '%s\n' "$@" | awk '{print $1}' | median; }
  report() {
    local what=$1; shift
    local ms pss rss
    ms=$(printf '%s\n' "$@" | awk '{print $1}')
    pss=$(printf '%s\n' "$@" | awk '{print $2}' | median)
    rss=$(printf '%s\n' "$@" | awk '{print $3}' | median)
    printf '%-10s %-34s %8s %8s %8.1f %8.1f\n' "$contacts" "$what" "$(echo "$ms" | sort -n | head -1)" \
      "$(echo "$ms" | median)" "$(echo "$pss / 1024" | bc -l)" "$(echo "$rss / 1024" | bc -l)"
  }
  report "Tarnwick RECALL (stored token)" "${prog[@]}"
  report "bare Qt window" "${bare[@]}"
  printf '%-10s %-34s %8s %8s\n' "$contacts" "isql-fb connect" "$(printf '%s\n' "${conn[@]}" | sort -n | head -1)" \
    "$(printf '%s\n' "${conn[@]}" | median)"
  # The baseline is the bare window and the connect together: what any program that shows
  # a window over this database must spend.
  real_ms=$(ms_median "${prog[@]}")
  bare_ms=$(( $(ms_median "${bare[@]}") + $(printf '%s\n' "${conn[@]}" | median) ))
  real_spread=$(printf '%s\n' "${prog[@]}" | awk '{print $1}' | sort -n | sed -n '1p;$p' | paste -sd-)
  # The bare side's spread: each run's window and connect added up.
  bare_spread=$(paste -d' ' <(printf '%s\n' "${bare[@]}" | awk '{print $1}') <(printf '%s\n' "${conn[@]}") |
    awk '{print $1 + $2}' | sort -n | sed -n '1p;$p' | paste -sd-)
  SUMMARY+=("$(printf '%-10s %10s %10s %8.2f %14s %14s' "$contacts" "$real_ms" "$bare_ms" "$(echo "$real_ms / $bare_ms" | bc -l)" \
    "$real_spread" "$bare_spread")")
done

echo
printf '%-10s %10s %10s %8s %14s %14s\n' contacts "real ms" "bare ms" ratio "real spread" "bare spread"
printf '%s\n' "${SUMMARY[@]}"
echo "runs: $RUNS; load average before: $LOAD_BEFORE; after: $(cut -d' ' -f1-3 /proc/loadavg)"
