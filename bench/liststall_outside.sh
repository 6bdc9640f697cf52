#!/usr/bin/env bash
# How long the contact list leaves the window unanswered while it counts a large table,
# measured from outside: the program starts on a freshly copied database file whose pages are
# then dropped from the page cache (posix_fadvise DONTNEED on that file alone: its first start
# of the day), and a bare X client (ping_watch) sends the main window _NET_WM_PING every 20 ms
# from the moment it is mapped, logging the longest wait for an answer. The watcher is the
# display's window manager (an answer goes only to the one that holds the root's redirect), so
# the X server here runs without another. Beside it, the bare baseline: the same watcher on a
# bare Qt window, which answers at once. A benchmark, never a test: nothing here fails.
# The twin and what it does beside the program: bare_window maps an empty window of the
# screen's size and runs its event loop; it reads no database, so its longest ping is what the
# X server, the watcher and a Qt event loop on this machine cost, the floor of the program's.
#   bench/liststall_outside.sh [BUILD_DIR] [RUNS] [CONTACTS]      (needs xvfb, xdotool)
# TARNWICK_STALL_PROGRAM may name another build's program folder (a "before" figure); give it
# a database of its own version's schema (TARNWICK_STALL_SOURCE), or it stops at a box.
# Runs with a Tarnwick.ini of the bench's own making; the login is taken from it (RECALL).
# TARNWICK_STALL_KEYS (xdotool key names, such as "ctrl+End") are typed into the window
# TARNWICK_STALL_KEYS_AT seconds (default 3) after it was mapped, the pointer over the list:
# the jump to the last contact while the server still counts, watched the same way.
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-3}
CONTACTS=${3:-1000000}
PROGRAM=${TARNWICK_STALL_PROGRAM:-$(cd "$BUILD/program" && pwd)}
WATCH=$(cd "$BUILD/bench" && pwd)/ping_watch
BARE=$(cd "$BUILD/bench" && pwd)/bare_window
ISQL=$(command -v isql-fb || command -v isql)
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:144}
SECONDS_WATCHED=${TARNWICK_STALL_SECONDS:-12}

. "$(dirname "$0")/outside_common.sh"

start_outside_x "$DISPLAY_NO" 1600x900

# TARNWICK_STALL_SOURCE may name a database already filled (a million contacts take a minute or
# more); it is copied, never changed. TARNWICK_STALL_KEEP names a file where a fill is kept for
# the next run.
SOURCE=$WORK/source.fdb
if [ -n "${TARNWICK_STALL_SOURCE:-}" ]; then
  SOURCE=$TARNWICK_STALL_SOURCE
else
  cp "$BUILD/db/tarnwickdb.fdb" "$SOURCE"
  fill_contacts "$SOURCE" "$CONTACTS"
  if [ -n "${TARNWICK_STALL_KEEP:-}" ]; then cp "$SOURCE" "$TARNWICK_STALL_KEEP"; fi
fi

# One run: the longest unanswered ping (ms), when it was sent (s after the window was mapped)
# and the pings over 100 ms, as "longest at over100" ("- - -" when the window never came up).
watch_run() {
  local title=$1; shift
  local out=$WORK/watch.out pid wpid
  : >"$out"
  timeout $((SECONDS_WATCHED + 120)) "$WATCH" "$title" "$SECONDS_WATCHED" 20 >"$out" &
  wpid=$!
  for _ in $(seq 100); do grep -q ready "$out" 2>/dev/null && break; sleep 0.05; done
  "$@" >/dev/null 2>&1 &
  pid=$!
  if [ -n "${TARNWICK_STALL_KEYS:-}" ] && [ "$title" != bare ]; then
    (sleep "${TARNWICK_STALL_KEYS_AT:-3}"
     DISPLAY=$DISPLAY_NO xdotool mousemove 800 500
     DISPLAY=$DISPLAY_NO xdotool key --clearmodifiers $TARNWICK_STALL_KEYS) >/dev/null 2>&1 &
  fi
  wait "$wpid" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if grep -q '^longest' "$out"; then
    awk '/^longest / {l = $2} /^longest_at/ {a = $2} /^over100/ {o = $2} END {print l, a, o}' "$out"
  else
    echo "- - -"
  fi
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-26s %4s %11s %9s %11s\n' what run "longest ms" "at s" "over 100ms"
for run in $(seq "$RUNS"); do
  HOME_DIR=$WORK/home-$run
  mkdir -p "$HOME_DIR/Database" "$HOME_DIR/system"
  # A fresh copy: the server has not read this file yet.
  cp "$SOURCE" "$HOME_DIR/Database/tarnwickdb.fdb"
  drop_cached "$HOME_DIR/Database/tarnwickdb.fdb"
  printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\nlist_starting_maxlist=%s\r\n' \
    "$HOME_DIR/Database" "전체자료" | iconv -f UTF-8 -t CP949 >"$HOME_DIR/system/Tarnwick.ini"
  export TARNWICK_HOME=$HOME_DIR
  read -r longest at over <<<"$(watch_run Tarnwick "$PROGRAM/Tarnwick" RECALL)"
  printf '%-26s %4s %11s %9s %11s\n' "Tarnwick list, cold file" "$run" "$longest" "$at" "$over"
  read -r longest at over <<<"$(watch_run bare "$BARE" bare)"
  printf '%-26s %4s %11s %9s %11s\n' "bare Qt window" "$run" "$longest" "$at" "$over"
  # A million contacts' copy is large: one run's at a time.
  rm -rf "$HOME_DIR"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
