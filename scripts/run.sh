#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder and starts Tarnwick on the
# embedded database (a local Firebird file, no server). "./scripts/run.sh tidewatch" starts
# the companion program Tidewatch on the same database instead; further arguments go to the
# program ("PARAM_TODAY": Tidewatch starts Tarnwick again when it closes).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
PROGRAM=build/program
mkdir -p "$PROGRAM/Database" "$PROGRAM/system"
# The installation's database is made once from the schema and never overwritten.
if [ ! -f "$PROGRAM/Database/tarnwickdb.fdb" ]; then
  cp build/db/tarnwickdb.fdb "$PROGRAM/Database/tarnwickdb.fdb"
  echo "Created $PROGRAM/Database/tarnwickdb.fdb"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: set DISPLAY (or QT_QPA_PLATFORM=offscreen) to see the windows." >&2
fi
if [ "${1:-}" = "tidewatch" ]; then
  shift
  exec "$PROGRAM/Tidewatch" "$@"
fi
exec "$PROGRAM/Tarnwick" "$@"
