#!/usr/bin/env bash
# A new contact's save and Ctrl+End in the contact list of 1,000,000 contacts, timed from
# outside the real program. The contacts are an office's: Korean names (a family name and two
# syllables, repeating as names do in a real book), Korean companies, each contact with its
# search keys as the program writes them (korean_contacts_sql of outside_common.sh). Each run starts Tarnwick as a user does (stored login, RECALL, the
# whole list at start) on a fresh copy of the filled file whose pages were then written out and
# dropped from the page cache (posix_fadvise DONTNEED on that file alone, the program's first
# start on it: the whole machine's cache is not dropped, other work runs on it). Three seconds
# after the main window is mapped, while the list may still be counting, the gestures follow
# one another as a user makes them with the mouse and keys (xdotool):
#   end   a click on a contact, then Ctrl+End                   (timed from Ctrl+End)
#   save  "등록", a name typed into the editor, "저장" (Alt+S)  (timed from Alt+S)
# then "닫기" (Alt+X), Ctrl+Home and the next round. The first round of a run is the cold one.
# Each list order a user picks is measured in turn (the order stored in Tarnwick.ini, as the
# column header's click leaves it): name ascending, name descending, company ascending
# (TARNWICK_SAVE_ORDERS, default "NAME NAME:DESC OFFICE"); RUNS runs each.
# The places clicked are those of the main window maximised on the 3200x1200 screen.
# Two bare X clients watch: ping_watch, the display's window manager, sends the main window
# _NET_WM_PING every 20 ms and logs each answer; shot_watch reads the list's name columns back
# from the X server every 10 ms and logs each change of the picture. Per gesture:
#   shown   the first change of the list after the key (the saved row shown, the list moved)
#   done    the last change before the picture rests (the saved row current at its place in
#           the order and the count in; the last contact current and in view)
#   ping    the longest wait for a ping answer from the key to done
# A picture rests once it has not changed for TARNWICK_SAVE_SETTLE seconds (default 6).
# Nothing here fails: it prints the figures, median / 95th percentile / max, with the load.
#   bench/savestall_outside.sh [BUILD_DIR] [RUNS] [ROUNDS]       (needs xvfb, xdotool;
#       cmake --build build --target Tarnwick ping_watch shot_watch)
# The filled file is kept in the build folder (bench/savestall_korean_1000000.fdb) for later
# runs and made again when the empty database is newer; its fill with the keys takes long (an
# hour or more for a million). TARNWICK_SAVE_CONTACTS sets another count.
# There is no bare twin here: the figures are the program's own against the user's wait. TARNWICK_SAVE_PROGRAM names another build's
# Tarnwick (a "before" figure); TARNWICK_BENCH_DISPLAY the display (default :145).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-5}
ROUNDS=${3:-3}
CONTACTS=${TARNWICK_SAVE_CONTACTS:-1000000}
ORDERS=${TARNWICK_SAVE_ORDERS:-NAME NAME:DESC OFFICE}
PROGRAM=${TARNWICK_SAVE_PROGRAM:-$BUILD/program/Tarnwick}
WATCH=$BUILD/bench/ping_watch
SHOT=$BUILD/bench/shot_watch
ISQL=$(command -v isql-fb || command -v isql)
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:145}
SETTLE=${TARNWICK_SAVE_SETTLE:-6}
for tool in "$PROGRAM" "$WATCH" "$SHOT"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done

. "$ROOT/bench/outside_common.sh"

KEPT=$BUILD/bench/savestall_korean_$CONTACTS.fdb
if [ ! -f "$KEPT" ] || [ "$KEPT" -ot "$BUILD/db/tarnwickdb.fdb" ]; then
  echo "filling $CONTACTS Korean contacts with their search keys (long) ..." >&2
  cp "$BUILD/db/tarnwickdb.fdb" "$KEPT.part"
  # The keys are written as the program writes them: a book's file has them, and the save
  # writes its new contact's keys beside them.
  TARNWICK_FILL_NAMES=korean TARNWICK_STALL_SEEK_KEYS=1 fill_contacts "$KEPT.part" "$CONTACTS"
  mv "$KEPT.part" "$KEPT"
fi

# Wide enough that the editor, which opens at the right, leaves the list's name column seen.
start_outside_x "$DISPLAY_NO" 3200x1200
trap 'kill "${PROGRAM_PID:-}" "${WATCH_PID:-}" "${SHOT_PID:-}" 2>/dev/null || true; kill "$XPID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

# One run: the program on a cold copy, the watchers, the gestures; one line per gesture into
# $WORK/gestures: "kind order run round shown_ms done_ms ping_ms".
one_run() {
  local order=$1 run=$2 home=$WORK/home ping=$WORK/ping.out shots=$WORK/shot.out window
  local column=${order%%:*} descending=0
  [ "$order" != "$column" ] && descending=1
  rm -rf "$home"
  mkdir -p "$home/Database" "$home/system"
  cp "$KEPT" "$home/Database/tarnwickdb.fdb"
  drop_cached "$home/Database/tarnwickdb.fdb"
  printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\nlist_starting_maxlist=%s\r\n[SORT_FIELD]\r\nSORT_FILED_NAME=%s\r\nSORT_DESC_MODE=%s\r\n' \
    "$home/Database" "전체자료" "$column" "$descending" | iconv -f UTF-8 -t CP949 >"$home/system/Tarnwick.ini"
  : >"$ping"
  "$WATCH" Tarnwick 3600 20 --all >"$ping" 2>&1 &
  WATCH_PID=$!
  for _ in $(seq 100); do grep -q ready "$ping" && break; sleep 0.05; done
  TARNWICK_HOME=$home "$PROGRAM" RECALL >"$WORK/program-$run.log" 2>&1 &
  PROGRAM_PID=$!
  for _ in $(seq 1200); do grep -q '^mapped' "$ping" && break; sleep 0.05; done
  window=$(awk '$1 == "mapped" { print $3 }' "$ping")
  if [ -z "$window" ]; then echo "run $run: the main window never came up" >&2; return; fi
  # The name columns of the list (below the tool bar and the search fields, left of the
  # editor); the clock of the title bar and the count label stay out.
  "$SHOT" "$window" 200 190 1200 750 3600 10 >"$shots" &
  SHOT_PID=$!
  sleep 3
  python3 - "$run" "$ROUNDS" "$SETTLE" "$ping" "$shots" "$window" "$PROGRAM_PID" "$order" >>"$WORK/gestures" <<'PY'
import os, subprocess, sys, threading, time

run, rounds, settle = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
ping_file, shot_file, main = sys.argv[4], sys.argv[5], int(sys.argv[6])
pid = int(sys.argv[7])
order = sys.argv[8]
# TARNWICK_SAVE_STACKS=FOLDER: the main thread's stack (eu-stack) every 100 ms for 8 s after
# each key that is timed, one file per gesture, to see what a stall waits in.
stacks = os.environ.get('TARNWICK_SAVE_STACKS', '')

def sample(name):
    if not stacks:
        return
    def loop():
        end = time.monotonic() + 8
        with open(os.path.join(stacks, name), 'w') as out:
            while time.monotonic() < end:
                t = time.monotonic_ns()
                r = subprocess.run(['eu-stack', '-1', '-p', str(pid)], capture_output=True, text=True)
                out.write('=== %d\n%s\n' % (t, r.stdout))
                time.sleep(0.1)
    threading.Thread(target=loop, daemon=True).start()

def key(*keys):
    subprocess.run(['xdotool', 'key', '--clearmodifiers', *keys], check=False)

def frames():
    with open(shot_file) as f:
        return [int(l.split()[1]) for l in f if l.startswith('frame ')]

def rest(since, longest=180.0):
    """Waits until the list's picture has not changed for `settle` s (at most `longest`)."""
    end = time.monotonic() + longest
    while time.monotonic() < end:
        changes = [t for t in frames() if t >= since]
        last = max(changes) if changes else since
        if time.monotonic_ns() - last >= settle * 1e9:
            return
        time.sleep(0.2)

def windows():
    out = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '.'], capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]

def editor():
    for _ in range(300):
        others = [w for w in windows() if w != main]
        if others:
            return others[0]
        time.sleep(0.05)
    return None

def longest_ping(start, end):
    worst = 0
    with open(ping_file) as f:
        for l in f:
            p = l.split()
            if p[0] == 'ping':
                sent, answered = int(p[1]), int(p[2])
                if sent <= end and answered >= start:
                    worst = max(worst, answered - sent)
    return worst / 1e6

gestures = []  # (kind, round, t0, prep of the next)

def measure(kind, rnd, t0):
    prep = time.monotonic_ns()
    gestures.append((kind, rnd, t0, prep))

for rnd in range(1, rounds + 1):
    # Ctrl+End from a contact clicked on the first screen.
    subprocess.run(['xdotool', 'mousemove', '400', '260', 'click', '1'])
    rest(time.monotonic_ns(), 60)
    t0 = time.monotonic_ns()
    sample('end-%d-%d' % (run, rnd))
    key('ctrl+End')
    rest(t0)
    measure('end', rnd, t0)
    # A new contact, its place in the middle of the order.
    subprocess.run(['xdotool', 'mousemove', '214', '114', 'click', '1'])
    e = editor()
    if e is None:
        print('# run %d round %d: the editor never came up' % (run, rnd), file=sys.stderr)
        break
    time.sleep(1)
    # A Korean name in the middle of the book's order, a new one each round.
    subprocess.run(['xdotool', 'type', '--delay', '20', '박민준%d%d' % (run, rnd)])
    time.sleep(0.5)
    t0 = time.monotonic_ns()
    sample('save-%d-%d' % (run, rnd))
    key('alt+s')
    rest(t0)
    measure('save', rnd, t0)
    key('alt+x')  # "닫기": the editor closes
    for _ in range(100):
        if e not in windows():
            break
        time.sleep(0.05)
    key('ctrl+Home')
    rest(time.monotonic_ns(), 60)

shots = frames()
for kind, rnd, t0, prep in gestures:
    # The changes up to the next gesture's first step: a late one counts.
    seen = [t for t in shots if t0 <= t <= prep]
    if not seen:
        print(kind, order, run, rnd, '-', '-', '%.1f' % longest_ping(t0, prep))
        continue
    print(kind, order, run, rnd, '%.1f' % ((seen[0] - t0) / 1e6), '%.1f' % ((seen[-1] - t0) / 1e6),
          '%.1f' % longest_ping(t0, seen[-1]))
PY
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  kill "$SHOT_PID" "$WATCH_PID" 2>/dev/null || true
  wait "$SHOT_PID" "$WATCH_PID" 2>/dev/null || true
  rm -rf "$home"
}

: >"$WORK/gestures"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for order in $ORDERS; do
  for run in $(seq "$RUNS"); do
    one_run "$order" "$run"
    echo "order $order run $run done, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '%-5s %-10s %-4s %-5s %9s %9s %9s\n' kind order run round "shown ms" "done ms" "ping ms"
sort -k1,1 -k2,2 -k3,3n -k4,4n "$WORK/gestures" | awk '{ printf "%-5s %-10s %-4s %-5s %9s %9s %9s\n", $1, $2, $3, $4, $5, $6, $7 }'
echo
printf '%-34s %8s %8s %8s %4s\n' "" "med ms" "p95 ms" "max ms" n
for order in $ORDERS; do
  for kind in end save; do
    for which in cold all; do
      for column in 5 6 7; do
        name=$(case $column in 5) echo shown ;; 6) echo done ;; 7) echo "longest ping" ;; esac)
        read -r med p95 max n < <(awk -v k="$kind" -v o="$order" -v w="$which" -v c="$column" \
          '$1 == k && $2 == o && (w == "all" || $4 == 1) && $c != "-" { print $c }' "$WORK/gestures" | stats)
        printf '%-34s %8s %8s %8s %4s\n' "$order $kind $which $name" "$med" "$p95" "$max" "$n"
      done
    done
  done
done
