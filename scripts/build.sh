#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/program).
# WARNINGS_AS_ERRORS=ON makes a compiler warning in src/ stop the build (scripts/test.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DTARNWICK_WARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS:-OFF} >/dev/null
cmake --build build -j"$(nproc)"
