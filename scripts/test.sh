#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# No build type: no optimisation and no debug info, the quickest build for tests.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# Tests reach only servers they start: the app's default addresses lead
# nowhere (CTest sets the same for each test), whatever this shell points at.
export BRIVANA_BASE_URL=http://127.0.0.1:0/
export BRIVANA_MONGODB_URI=mongodb://127.0.0.1:1/
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300
