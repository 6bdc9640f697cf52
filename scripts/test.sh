#!/usr/bin/env bash
# Installs what the tests need, builds, starts the test servers on loopback, runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
# Which folder may include which, and no unit-level include cycle.
python3 scripts/check-includes.py
# A compiler warning in the program's sources fails the check.
WARNINGS_AS_ERRORS=ON ./scripts/build.sh
# Every test program that reaches the shared test Firebird server holds its lock.
python3 scripts/check-test-locks.py build
# The Debian package: built, unpacked, its desktop entries checked, the program started.
./scripts/check-package.sh
eval "$("$ROOT/scripts/servers.sh" start)"
trap '"$ROOT/scripts/servers.sh" stop' EXIT
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
