# Shared by the outside measurements (startup_outside.sh, memory_outside.sh): an X server of
# their own, the test that the real program's main window is up, a median, and the contacts
# both fill their databases with. Sourced, not run.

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
