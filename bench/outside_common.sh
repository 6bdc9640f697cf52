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

# isql input (a UTF8 connection: isql-fb -ch UTF8) that adds $1 contacts as an office's book
# holds them: Korean names of a family name and two syllables (32,000 combinations, so names
# repeat as they do in a real book), Korean company names, a mobile number each and an office
# line shared by a company's people.
korean_contacts_sql() {
  # Dialect 1 divides and takes remainders in floating point: every number is taken exactly
  # into an integer before it becomes text.
  cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE FAMILY VARCHAR(20) = '김이박최정강조윤장임한오서신권황안송류홍';
DECLARE SYLLABLES VARCHAR(40) = '민서지현수영준호우진하윤은성도연재아예원태경동혜승나주다소희정상시유채라한건보';
DECLARE COMPANY VARCHAR(60) = '한국상사,대한물산,서울상회,부산무역,미래전자,동방기계,우리건설,새한약품,태양식품,중앙인쇄,';
DECLARE D10 INTEGER;
DECLARE D20 INTEGER;
DECLARE D800 INTEGER;
DECLARE D10000 INTEGER;
DECLARE FIRSTNAME INTEGER;
DECLARE LASTNAME INTEGER;
DECLARE BRANCH INTEGER;
DECLARE MOBILE1 INTEGER;
DECLARE MOBILE2 INTEGER;
DECLARE LINE1 INTEGER;
DECLARE LINE2 INTEGER;
DECLARE FAMILYNO INTEGER;
DECLARE COMPANYNO INTEGER;
BEGIN
  WHILE (I < $1) DO BEGIN
    D10 = (I - MOD(I, 10)) / 10;
    D20 = (I - MOD(I, 20)) / 20;
    D800 = (I - MOD(I, 800)) / 800;
    D10000 = (I - MOD(I, 10000)) / 10000;
    FAMILYNO = MOD(I, 20) + 1;
    FIRSTNAME = MOD(D20, 40) + 1;
    LASTNAME = MOD(D800, 40) + 1;
    COMPANYNO = MOD(I, 10) * 5 + 1;
    BRANCH = 1 + MOD(D10, 997);
    MOBILE1 = 2000 + MOD(D10000, 8000);
    MOBILE2 = 1000 + MOD(I, 9000);
    LINE1 = 300 + MOD(D10, 600);
    LINE2 = 1000 + MOD(D10, 9000);
    INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, HPHONE, TEL1, WDATE, EDATE)
    VALUES ('240101:' || :I, 'admin', 'HQ', '5', '  ',
            SUBSTRING(:FAMILY FROM :FAMILYNO FOR 1) || SUBSTRING(:SYLLABLES FROM :FIRSTNAME FOR 1)
              || SUBSTRING(:SYLLABLES FROM :LASTNAME FOR 1),
            SUBSTRING(:COMPANY FROM :COMPANYNO FOR 4) || ' ' || :BRANCH,
            '010)' || :MOBILE1 || '-' || :MOBILE2, '02)' || :LINE1 || '-' || :LINE2, '2024-01-01', '2024-01-01');
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

# Sets the contact table of database $1 for a quick fill: forced writes off and its plain
# indexes inactive (the search keys' trigger too with TARNWICK_STALL_SEEK_KEYS=0: the count never
# reads the keys, and a million contacts' keys take about 2.4 GB more). Prints the indexes it
# put to rest, for contacts_filled.
contacts_to_fill() {
  local db=$1 indexes
  gfix -write async -user SYSDBA "$db"
  indexes=$("${ISQL:-isql-fb}" -q -user SYSDBA "$db" <<'SQL' | awk 'NF == 1 && $1 ~ /^[A-Z_0-9$]+$/ {print $1}'
SET HEADING OFF;
SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
 WHERE RDB$RELATION_NAME = 'ADDR' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
   AND RDB$INDEX_NAME NOT IN (SELECT RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$INDEX_NAME IS NOT NULL);
SQL
)
  { for i in $indexes; do echo "ALTER INDEX $i INACTIVE;"; done
    [ "${TARNWICK_STALL_SEEK_KEYS:-1}" = 0 ] && echo 'ALTER TRIGGER ADDR_SEEK_IU INACTIVE;'
    echo 'COMMIT;'; } | "${ISQL:-isql-fb}" -q -user SYSDBA "$db" >/dev/null
  echo $indexes
}

# After the fill of database $1: the indexes $2... rebuilt in one sort each, the trigger on
# again and forced writes back on, as the file is delivered.
contacts_filled() {
  local db=$1
  shift
  { for i in "$@"; do echo "ALTER INDEX $i ACTIVE;"; done
    [ "${TARNWICK_STALL_SEEK_KEYS:-1}" = 0 ] && echo 'ALTER TRIGGER ADDR_SEEK_IU ACTIVE;'
    echo 'COMMIT;'; } | "${ISQL:-isql-fb}" -q -user SYSDBA "$db" >/dev/null
  gfix -write sync -user SYSDBA "$db"
}

# Adds $2 contacts to the database $1 the quick way (contacts_to_fill, one transaction,
# contacts_filled). TARNWICK_FILL_NAMES=korean fills an office's Korean names
# (korean_contacts_sql) instead of the Latin "name<n>".
fill_contacts() {
  local db=$1 count=$2 indexes rows=contacts_sql
  [ "${TARNWICK_FILL_NAMES:-latin}" = korean ] && rows=korean_contacts_sql
  indexes=$(contacts_to_fill "$db")
  "$rows" "$count" | "${ISQL:-isql-fb}" -q -ch UTF8 -user SYSDBA "$db" >/dev/null
  # shellcheck disable=SC2086
  contacts_filled "$db" $indexes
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
