#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in backend with its demo
# data on loopback and opens the application against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVANA_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

PORT=${BRIVANA_BACKEND_PORT:-8765}
DATA_DIR=${BRIVANA_DATA_DIR:-$HOME/.local/share/brivana-demo}
mkdir -p "$DATA_DIR"
DB=${BRIVANA_BACKEND_DB:-$DATA_DIR/backend.sqlite3}

"$BUILD_DIR/backend/brivana_backend_server" --host 127.0.0.1 --port "$PORT" --db "$DB" \
  --seed-dir "$PWD/backend/seed" > "$DATA_DIR/backend.log" 2>&1 &
BACKEND_PID=$!
trap 'kill $BACKEND_PID 2>/dev/null || true' EXIT

for _ in $(seq 1 50); do
  grep -q "listening on" "$DATA_DIR/backend.log" 2>/dev/null && break
  if ! kill -0 $BACKEND_PID 2>/dev/null; then
    echo "The backend did not start; see $DATA_DIR/backend.log" >&2
    exit 1
  fi
  sleep 0.2
done
echo "Stand-in backend on http://127.0.0.1:$PORT/ (database $DB, log $DATA_DIR/backend.log)"

export BRIVANA_BASE_URL="http://127.0.0.1:$PORT/"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the application under Xvfb (a virtual screen)."
  xvfb-run -a -s "-screen 0 1600x900x24" "$BUILD_DIR/src/host/brivna_v0"
else
  "$BUILD_DIR/src/host/brivna_v0"
fi
