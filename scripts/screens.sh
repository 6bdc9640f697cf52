#!/usr/bin/env bash
# Regenerates every picture of docs/screens offscreen: the screenshot tests (suites with
# "Screen" in their name) build their own fixture databases and write into the folder
# TARNWICK_SCREENS_DIR names. Then the real program, started as ./scripts/run.sh starts it
# (with the stored login), on an X server of its own (Xvfb) with its cti.ini pointing at the
# scripted manager peer speaking the newer exchanges' vocabulary: the screen with the
# known-caller pop-up of the first ring is ring_popup_newer_exchange.png.
# "./scripts/screens.sh ring" makes that one picture alone, from what is built.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
mkdir -p docs/screens
if [ "${1:-}" != ring ]; then
  ./scripts/build.sh
  (cd build && TARNWICK_SCREENS_DIR="$ROOT/docs/screens" QT_QPA_PLATFORM=offscreen ctest -R 'Screen' --output-on-failure -j"$(nproc)")
fi

# ---------------------------------------------------------------- the ring of a real exchange
DISPLAY_NO=${TARNWICK_SCREENS_DISPLAY:-:95}
PORT=${TARNWICK_SCREENS_AMI_PORT:-15239}
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
HOME_DIR=$WORK/program
mkdir -p "$HOME_DIR/Database" "$HOME_DIR/system"
DB=$HOME_DIR/Database/tarnwickdb.fdb
cp build/db/tarnwickdb.fdb "$DB"
chmod 0600 "$DB"
# The caller the peer rings with is a contact of the book.
"$(command -v isql-fb || command -v isql)" -q -ch UTF8 -user SYSDBA "$DB" >/dev/null <<'SQL'
INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, SELEC, NAME, OFFICE, HPHONE, TEL1, CONCERN1, DDNAME, WDATE, EDATE)
VALUES ('240101:000001', 'admin', 'HQ', '5', '  ', '홍길동', '한빛상사', '010)1234-5678', '02)588-1234', '거래처', '김담당',
        '2024-01-01', '2024-01-01');
COMMIT;
SQL
printf '[DATABASE_PATH]\r\ndatabase_address_path=%s\r\n[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=dovrenix\r\nshow_save_id=1\r\nshow_login_pwd=0\r\nis_daily_tidewatch_show=0\r\nis_autoupgrade=0\r\nis_shownotice=0\r\n' \
  "$HOME_DIR/Database" >"$HOME_DIR/system/Tarnwick.ini"
printf '[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\ncti_popup_mode=1\r\ncti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port=%s\r\ncti_mypbx_id=admin\r\ncti_mypbx_pwd=mirabelt\r\n' \
  "$PORT" >"$HOME_DIR/system/cti.ini"
chmod 0600 "$HOME_DIR/system/cti.ini"

Xvfb "$DISPLAY_NO" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=$DISPLAY_NO QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
build/bench/map_watch --grab "발신자 정보 확인" "$WORK/ring.png" 1500 --screen &
GRAB=$!
PIDS+=("$GRAB")
python3 tests/peers/ami_peer.py --port "$PORT" --vocabulary 2 --ring 01012345678 --first 8 --ring-for 30 >/dev/null 2>&1 &
PIDS+=($!)
sleep 0.5
TARNWICK_HOME=$HOME_DIR build/program/Tarnwick RECALL >/dev/null 2>&1 &
PIDS+=($!)
if timeout 120 tail --pid="$GRAB" -f /dev/null && wait "$GRAB"; then
  cp "$WORK/ring.png" docs/screens/ring_popup_newer_exchange.png
  echo "docs/screens/ring_popup_newer_exchange.png"
else
  echo "no pop-up of the newer exchange's ring came up" >&2
  exit 1
fi
