#!/usr/bin/env bash
# Installs what the tests need, builds, starts the test servers on loopback, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
eval "$(./scripts/servers.sh start)"
trap './scripts/servers.sh stop' EXIT
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
