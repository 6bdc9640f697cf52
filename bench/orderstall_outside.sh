#!/usr/bin/env bash
# The contact list of 1,000,000 contacts in every order it offers, timed from outside the real
# program. The contacts have Korean names, companies, addresses and phone numbers in the forms
# offices type them, and their search keys (the trigger writes them as the rows go in); most of
# the other columns are left empty or NULL, as in an office's book. Each run starts Tarnwick as
# a user does (stored login, RECALL, the whole list at start) with the order saved by the last
# session (a column and its direction, as a click on a column title saves them) on a filled file
# whose pages were written out and dropped from the page cache (posix_fadvise DONTNEED on that
# file alone, so every run starts cold: the whole machine's cache is not dropped, other work runs
# on it). Two bare X clients watch: ping_watch, the display's window manager, sends the main
# window _NET_WM_PING every 20 ms and logs each answer; shot_watch reads the list's name columns
# back from the X server every 10 ms and logs each change of the picture. Per run:
#   first  from the main window mapped to the list's picture at rest (the first page in the
#          saved order shown), and the longest ping wait meanwhile
#   end    a click on a contact, then Ctrl+End: from the key to the last contact shown, and the
#          longest ping wait meanwhile
# A picture rests once it has not changed for TARNWICK_ORDER_SETTLE seconds (default 3).
# Ctrl+End comes TARNWICK_ORDER_COUNT_WAIT seconds (default 2) after the first page rests: a
# count not in by then (a cold file on a loaded machine) makes Ctrl+End wait for it.
# Beside each run of the program its bare twin runs on the same file made cold again:
# bare_orderlist maps a plain window of the same size with a table, then reads the first page
# of the same order by the list's statement on its window's thread and shows it; Ctrl+End
# reads the last page by the same statement the other way. Its figures are what the same
# reads cost without the rest of the program, so each line reads "program / bare"
# (TARNWICK_ORDER_BARE=0 leaves the twin out).
# Nothing here fails: it prints the figures per order, with the load at each run.
#   bench/orderstall_outside.sh [BUILD_DIR] [COLUMNS...]          (needs xvfb, xdotool;
#       cmake --build build --target Tarnwick ping_watch shot_watch bare_orderlist)
# Without columns every column the list sorts by is run, each way. The filled file is kept in
# the build folder (bench/orderstall_1000000.fdb) for later runs and made again when the empty
# database is newer; TARNWICK_ORDER_CONTACTS makes a smaller one.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
shift || true
CONTACTS=${TARNWICK_ORDER_CONTACTS:-1000000}
PROGRAM=${TARNWICK_ORDER_PROGRAM:-$BUILD/program/Tarnwick}
WATCH=$BUILD/bench/ping_watch
SHOT=$BUILD/bench/shot_watch
BARE=$BUILD/bench/bare_orderlist
WITH_BARE=${TARNWICK_ORDER_BARE:-1}
ISQL=$(command -v isql-fb || command -v isql)
DISPLAY_NO=${TARNWICK_BENCH_DISPLAY:-:146}
SETTLE=${TARNWICK_ORDER_SETTLE:-3}
COUNT_WAIT=${TARNWICK_ORDER_COUNT_WAIT:-2}
COLUMNS_RUN=("$@")
if [ ${#COLUMNS_RUN[@]} -eq 0 ]; then
  COLUMNS_RUN=(SELEC NAME CONCERN1 CONCERN2 HPHONE TEL1 OFFICE TEL2 TEL3 TEL301 NAMECODE JUMINNO BIRTHDAY
               BIRTHCHK MARRYDAY MARRDCHK ZIP1 ADD11 ADD12 BRANCH DUTY UPMOO ZIP2 ADD21 ADD22 FAX2 PRN_ADR
               JONCHING EMAIL HPAGE PICTURE EDATE WDATE EXT1 EXT2 SEX SEEKSTR EXTSTR1 EXTSTR2 EXTSTR3
               EXTSTR4 EXTSTR5 DDNAME)
fi

. "$ROOT/bench/outside_common.sh"

# isql input that adds $1 contacts in one block: names of a family and two given syllables,
# companies, home and company addresses, mobile and office numbers in the forms typed
# ("010-1234-5678", "02)123-4567"), a person in charge, relations, dates, the mark.
korean_contacts_sql() {
  cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE FAMILY VARCHAR(40) = '김이박최정강조윤장임한오서신권황안송류홍';
DECLARE GIVEN VARCHAR(60) = '민서준지현우하윤도연수아예은시진영호성태경희주원석';
DECLARE CITY VARCHAR(40) = '서울특별시부산광역시대구광역시인천광역시광주광역시대전광역시';
DECLARE GU VARCHAR(40) = '강남구강서구중랑구동작구서초구마포구송파구수성구';
DECLARE D3 INTEGER; DECLARE D6 INTEGER; DECLARE D20 INTEGER; DECLARE T1 INTEGER; DECLARE T2 INTEGER;
DECLARE BYEAR INTEGER; DECLARE WYEAR INTEGER; DECLARE MON INTEGER; DECLARE DAYN INTEGER;
BEGIN
  WHILE (I < $1) DO BEGIN
    -- Whole numbers only: a division in this dialect gives a fraction.
    D3 = (I - MOD(I, 3)) / 3; D6 = (I - MOD(I, 6)) / 6; D20 = (I - MOD(I, 20)) / 20;
    T1 = 100 + MOD(I * 31, 900); T2 = 200 + MOD(I, 700); BYEAR = 1950 + MOD(I, 50); WYEAR = 10 + MOD(I, 15);
    MON = MOD(I, 12) + 1; DAYN = MOD(I, 28) + 1;
    INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, BRANCH, DUTY, HPHONE, TEL1, TEL2,
                      ADD11, ADD12, ZIP1, CONCERN1, DDNAME, BIRTHDAY, BIRTHCHK, SEX, PRN_ADR, JONCHING,
                      WDATE, EDATE, EMAIL)
    VALUES ('240101:000000:' || LPAD(:I, 6, '0'), 'admin', 'HQ', '5',
            IIF(MOD(:I, 13) = 0, '☞', '  '),
            SUBSTRING(:FAMILY FROM MOD(:I, 20) + 1 FOR 1) || SUBSTRING(:GIVEN FROM MOD(:D20, 25) + 1 FOR 1)
              || SUBSTRING(:GIVEN FROM MOD(:I * 7, 25) + 1 FOR 1),
            IIF(MOD(:I, 3) = 0, NULL, '(주)' || SUBSTRING(:GIVEN FROM MOD(:D3, 25) + 1 FOR 1) || '성산업 '
              || MOD(:I, 997)),
            IIF(MOD(:I, 5) = 0, NULL, '영업' || MOD(:I, 9) || '팀'),
            IIF(MOD(:I, 4) = 0, '', '과장'),
            IIF(MOD(:I, 9) = 0, '', '010-' || LPAD(MOD(:I * 7919, 10000), 4, '0') || '-' || LPAD(MOD(:I, 10000), 4, '0')),
            IIF(MOD(:I, 2) = 0, NULL, '02)' || :T1 || '-' || LPAD(MOD(:I * 17, 10000), 4, '0')),
            IIF(MOD(:I, 6) = 0, '031-' || :T2 || '-' || LPAD(MOD(:I * 13, 10000), 4, '0'), NULL),
            SUBSTRING(:CITY FROM MOD(:I, 6) * 5 + 1 FOR 5) || ' ' || SUBSTRING(:GU FROM MOD(:D6, 8) * 3 + 1 FOR 3)
              || ' 테헤란로 ' || MOD(:I, 512) || '길 ' || MOD(:I * 3, 97),
            MOD(:I, 23) || '동 ' || MOD(:I, 1500) || '호',
            LPAD(MOD(:I * 37, 99999), 5, '0'),
            IIF(MOD(:I, 4) = 0, '', SUBSTRING('고객거래지인가족' FROM MOD(:I, 4) * 2 + 1 FOR 2)),
            IIF(MOD(:I, 8) = 0, NULL, '담당' || MOD(:I, 8)),
            IIF(MOD(:I, 3) = 0, '', :BYEAR || '-' || LPAD(:MON, 2, '0') || '-' || LPAD(:DAYN, 2, '0')),
            IIF(MOD(:I, 7) = 0, '-', '+'), IIF(MOD(:I, 2) = 0, '+', '-'), '집', '귀하',
            '20' || :WYEAR || '-' || LPAD(:MON, 2, '0') || '-' || LPAD(:DAYN, 2, '0'),
            '2024-' || LPAD(:MON, 2, '0') || '-' || LPAD(:DAYN, 2, '0'),
            IIF(MOD(:I, 10) = 0, 'user' || :I || '@example.kr', NULL));
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

KEPT=$BUILD/bench/orderstall_$CONTACTS.fdb
if [ ! -f "$KEPT" ] || [ "$KEPT" -ot "$BUILD/db/tarnwickdb.fdb" ]; then
  echo "filling $CONTACTS contacts with their search keys (many minutes) ..." >&2
  cp "$BUILD/db/tarnwickdb.fdb" "$KEPT.part"
  # The plain indexes of the contact table rest while the rows go in and are then built in
  # one sort each; the search keys' trigger stays on.
  indexes=$(TARNWICK_STALL_SEEK_KEYS=1 contacts_to_fill "$KEPT.part")
  # In slices of 100,000, each its own transaction.
  for ((done_ = 0; done_ < CONTACTS; done_ += 100000)); do
    n=$((CONTACTS - done_ < 100000 ? CONTACTS - done_ : 100000))
    # From a file: this isql stops on a character set given with its input on a pipe.
    korean_contacts_sql "$n" | sed "s/WHILE (I < $n)/WHILE (I < $((done_ + n)))/; s/DECLARE I INTEGER = 0;/DECLARE I INTEGER = $done_;/" \
      | iconv -f UTF-8 -t CP949 >"$KEPT.sql"
    "$ISQL" -q -ch KSC_5601 -user SYSDBA -i "$KEPT.sql" "$KEPT.part" >/dev/null
    rm -f "$KEPT.sql"
    echo "  $((done_ + n)) contacts" >&2
  done
  # shellcheck disable=SC2086
  TARNWICK_STALL_SEEK_KEYS=1 contacts_filled "$KEPT.part" $indexes
  mv "$KEPT.part" "$KEPT"
fi

tools=("$PROGRAM" "$WATCH" "$SHOT")
[ "$WITH_BARE" = 1 ] && tools+=("$BARE")
for tool in "${tools[@]}"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done

start_outside_x "$DISPLAY_NO" 3200x1200
trap 'kill "${PROGRAM_PID:-}" "${WATCH_PID:-}" "${SHOT_PID:-}" 2>/dev/null || true; kill "$XPID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

# The program's folder: one copy of the filled file for every run, made cold before each.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR/Database" "$HOME_DIR/system"
cp "$KEPT" "$HOME_DIR/Database/tarnwickdb.fdb"

# One run of the program (or with $3 = bare its twin): "column way first_ms first_ping_ms
# end_ms end_ping_ms load" into $WORK/runs (or $WORK/bare).
one_run() {
  local column=$1 desc=$2 kind=${3:-program} ping=$WORK/ping.out shots=$WORK/shot.out window out=$WORK/runs
  [ "$kind" = bare ] && out=$WORK/bare
  printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\nlist_starting_maxlist=%s\r\n[SORT_FIELD]\r\nSORT_FILED_NAME=%s\r\nSORT_DESC_MODE=%s\r\n' \
    "$HOME_DIR/Database" "전체자료" "$column" "$desc" | iconv -f UTF-8 -t CP949 >"$HOME_DIR/system/Tarnwick.ini"
  drop_cached "$HOME_DIR/Database/tarnwickdb.fdb"
  : >"$ping"
  "$WATCH" Tarnwick 600 20 --all >"$ping" 2>&1 &
  WATCH_PID=$!
  for _ in $(seq 100); do grep -q ready "$ping" && break; sleep 0.05; done
  if [ "$kind" = bare ]; then
    # The engine's root the program laid out at its start.
    FIREBIRD=$XDG_RUNTIME_DIR/tarnwick/firebird FIREBIRD_LOCK=$XDG_RUNTIME_DIR/tarnwick/firebird-lock \
      "$BARE" Tarnwick "$HOME_DIR/Database/tarnwickdb.fdb" "$column" "$desc" >"$WORK/program.log" 2>&1 &
  else
    TARNWICK_HOME=$HOME_DIR "$PROGRAM" RECALL >"$WORK/program.log" 2>&1 &
  fi
  PROGRAM_PID=$!
  for _ in $(seq 1200); do grep -q '^mapped' "$ping" && break; sleep 0.01; done
  window=$(awk '$1 == "mapped" { print $3 }' "$ping")
  if [ -z "$window" ]; then echo "$column $desc: the main window never came up" >&2; return; fi
  "$SHOT" "$window" 200 190 1200 750 600 10 >"$shots" &
  SHOT_PID=$!
  python3 - "$column" "$desc" "$SETTLE" "$ping" "$shots" "$COUNT_WAIT" >>"$out" <<'PY'
import subprocess, sys, time

column, desc, settle = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
ping_file, shot_file, count_wait = sys.argv[4], sys.argv[5], float(sys.argv[6])

def frames():
    with open(shot_file) as f:
        return [int(l.split()[1]) for l in f if l.startswith('frame ')]

def rest(since, longest=240.0):
    """Waits until the list's picture has not changed for `settle` s; the last change."""
    end = time.monotonic() + longest
    while time.monotonic() < end:
        changes = [t for t in frames() if t >= since]
        last = max(changes) if changes else since
        if time.monotonic_ns() - last >= settle * 1e9 and changes:
            return last
        time.sleep(0.1)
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

mapped = None
with open(ping_file) as f:
    for l in f:
        p = l.split()
        if p[0] == 'mapped':
            mapped = int(p[1])
first = rest(mapped)
first_ms = (first - mapped) / 1e6 if first else float('nan')
first_ping = longest_ping(mapped, first or time.monotonic_ns())
# Let the count come in, then Ctrl+End from a contact clicked on the first screen.
time.sleep(count_wait)
subprocess.run(['xdotool', 'mousemove', '400', '260', 'click', '1'])
rest(time.monotonic_ns(), 30)
t0 = time.monotonic_ns()
subprocess.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+End'])
end = rest(t0)
end_ms = (end - t0) / 1e6 if end else float('nan')
print(column, 'DESC' if desc else 'ASC', '%.1f' % first_ms, '%.1f' % first_ping, '%.1f' % end_ms,
      '%.1f' % longest_ping(t0, end or time.monotonic_ns()), open('/proc/loadavg').read().split()[0])
PY
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  kill "$SHOT_PID" "$WATCH_PID" 2>/dev/null || true
  wait "$SHOT_PID" "$WATCH_PID" 2>/dev/null || true
}

: >"$WORK/runs"
: >"$WORK/bare"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for column in "${COLUMNS_RUN[@]}"; do
  for desc in 0 1; do
    one_run "$column" "$desc"
    [ "$WITH_BARE" = 1 ] && one_run "$column" "$desc" bare
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
# One line per order: the program's figure / the bare twin's, and the load (1 min) at each.
printf '%-9s %-4s %15s %15s %15s %15s %11s\n' column way "first ms" "ping ms" "end ms" "ping ms" load
awk 'FILENAME == ARGV[1] { bare[$1 " " $2] = $0; next }
     { # Looked up before it is read: reading an element makes it.
       if (($1 " " $2) in bare) split(bare[$1 " " $2], b, " ")
       else b[3] = b[4] = b[5] = b[6] = b[7] = "-"
       printf "%-9s %-4s %15s %15s %15s %15s %11s\n", $1, $2, $3 " / " b[3], $4 " / " b[4], $5 " / " b[5],
              $6 " / " b[6], $7 " / " b[7] }' "$WORK/bare" "$WORK/runs"
echo
printf '%-18s %8s %8s %8s %4s\n' "" "med ms" "p95 ms" "max ms" n
for file in runs bare; do
  [ -s "$WORK/$file" ] || continue
  [ "$file" = bare ] && echo "bare twin:"
  for c in 3 4 5 6; do
    name=$(case $c in 3) echo "first page" ;; 4) echo "first ping" ;; 5) echo "Ctrl+End" ;; 6) echo "Ctrl+End ping" ;; esac)
    read -r med p95 max n < <(awk -v c="$c" '$c != "nan" { print $c }' "$WORK/$file" | stats)
    printf '%-18s %8s %8s %8s %4s\n' "$name" "$med" "$p95" "$max" "$n"
  done
done
