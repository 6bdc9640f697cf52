#!/usr/bin/env bash
# Regenerates every picture of docs/screens offscreen: the screenshot tests (suites with
# "Screen" in their name) build their own fixture databases and write into the folder
# TARNWICK_SCREENS_DIR names.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
./scripts/build.sh
mkdir -p docs/screens
cd build
TARNWICK_SCREENS_DIR="$ROOT/docs/screens" QT_QPA_PLATFORM=offscreen ctest -R 'Screen' --output-on-failure -j"$(nproc)"
