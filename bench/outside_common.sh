# Shared by the outside measurements (startup_outside.sh, memory_outside.sh, liststall_outside.sh,
# savestall_outside.sh, ringpopup_outside.sh): an X server of their own, the test that the real
# program's main window is up, a median and the other figures of a series, the contacts they
# fill their databases with, and a database file made cold. Sourced, not run.

# Starts Xvfb on $1 with a screen of $2 (WxH), a work folder $WORK and a private runtime
# folder, all taken away at exit; waits until the server answers.
start_outside_x() {
  WORK=$(mktemp -d)
  Xvfb "$1" -screen 0 "$2x24" -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  trap 'kill "$XPID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
  export DISPLAY=$1 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$WORK/runtime
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
}

# True when a visible window titled $1 at least 600 pixels wide is mapped (the program's
# splash carries the same title but is small).
mapped() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    if [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')" -ge 600 ] 2>/dev/null; then return 0; fi
  done
  return 1
}

# Starts $PROGRAM once on the program folder $1 so that its stored password becomes the token
# every later start finds; ends it and fails the script when no token came.
tokenize_login() {
  local home=$1 pid
  TARNWICK_HOME=$home "$PROGRAM" RECALL >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^user_pwd=tok' "$home/system/Tarnwick.ini" 2>/dev/null && break
    sleep 0.1
  done
  sleep 2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q '^user_pwd=tok' "$home/system/Tarnwick.ini" || { echo "the stored login did not become a token" >&2; exit 1; }
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# isql input that adds $1 contacts in one block.
contacts_sql() {
  cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < $1) DO BEGIN
    INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, HPHONE, TEL1, WDATE, EDATE)
    VALUES ('240101:' || :I, 'admin', 'HQ', '5', '  ', 'name' || :I, 'office', '010)1234-' || MOD(:I, 10000),
            '02)123-' || MOD(:I, 10000), '2024-01-01', '2024-01-01');
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

# Adds $2 contacts to the database $1 the quick way: forced writes off and the contact table's
# plain indexes inactive while the rows go in (one transaction), then the indexes rebuilt in one
# sort each and forced writes back on, as the file is delivered. With TARNWICK_STALL_SEEK_KEYS=0
# the search keys' trigger rests during the fill: the count never reads the keys, and a million
# contacts' keys take about 2.4 GB more.
fill_contacts() {
  local db=$1 count=$2 indexes seek=${TARNWICK_STALL_SEEK_KEYS:-1}
  gfix -write async -user SYSDBA "$db"
  indexes=$("${ISQL:-isql-fb}" -q -user SYSDBA "$db" <<'SQL' | awk 'NF == 1 && $1 ~ /^[A-Z_0-9$]+$/ {print $1}'
SET HEADING OFF;
SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
 WHERE RDB$RELATION_NAME = 'ADDR' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
   AND RDB$INDEX_NAME NOT IN (SELECT RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$INDEX_NAME IS NOT NULL);
SQL
)
  { for i in $indexes; do echo "ALTER INDEX $i INACTIVE;"; done
    [ "$seek" = 0 ] && echo 'ALTER TRIGGER ADDR_SEEK_IU INACTIVE;'
    echo 'COMMIT;'; } | "${ISQL:-isql-fb}" -q -user SYSDBA "$db" >/dev/null
  contacts_sql "$count" | "${ISQL:-isql-fb}" -q -user SYSDBA "$db" >/dev/null
  { for i in $indexes; do echo "ALTER INDEX $i ACTIVE;"; done
    [ "$seek" = 0 ] && echo 'ALTER TRIGGER ADDR_SEEK_IU ACTIVE;'
    echo 'COMMIT;'; } | "${ISQL:-isql-fb}" -q -user SYSDBA "$db" >/dev/null
  gfix -write sync -user SYSDBA "$db"
}

# Writes the file's pages out and drops them from the page cache.
drop_cached() {
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.fsync(fd)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$1"
}

# median, 95th percentile (nearest rank), max and count of the numbers on stdin.
stats() {
  sort -g | awk '{ a[NR] = $1 } END {
    if (NR == 0) { print "-", "-", "-", 0; exit }
    p = int(0.95 * NR + 0.999999); if (p > NR) p = NR
    printf "%.1f %.1f %.1f %d\n", (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[p], a[NR], NR }'
}
