#!/usr/bin/env bash
# Walks the demo counter by keys, as a clerk would: run-demo.sh on a fresh
# demo database and its own virtual screen, keys sent with xdotool, a
# screenshot after each step. Usage:
#   scripts/walk-demo-by-keys.sh [steps-file] [out-dir]
# A steps file has one step per line:
#   type TEXT      types the text
#   key K...       presses keys (xdotool names: Return, Tab, F8, ctrl+t)
#   wait SECONDS   waits
#   click X Y      clicks there with the mouse (for what has no key yet)
#   shot NAME      saves out-dir/NN-NAME.png
#   focus          prints which X window has the keys (a walk's keys that seem lost)
# Without a steps file the walk below runs: the cashier signs in, bills an
# item, chooses the customer, pays by UPI and cash and submits, then bills in
# a second tab and moves between the two.
set -euo pipefail
cd "$(dirname "$0")/.."

STEPS=${1:-}
OUT=${2:-$PWD/demo-walk}
mkdir -p "$OUT"
for tool in xdotool xwd convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done

# Built first with the user's own settings (compiler cache and all), as
# run-demo.sh builds; JOBS bounds the build's parallel jobs (all cores by default).
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVANA_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"

# A demo of its own: its database, screen and app settings (no remembered
# sign-in), never the user's.
DATA_DIR=$(mktemp -d "${TMPDIR:-/tmp}/brivana-walk.XXXXXX")
mkdir -p "$DATA_DIR/config" "$DATA_DIR/data" "$DATA_DIR/cache" "$DATA_DIR/documents"
# Its own runtime folder too, so the app's one-instance lock is the walk's and
# another copy of the app running on this machine does not stop it.
mkdir -m 700 "$DATA_DIR/runtime"
LOG=$OUT/run-demo.log
env -u DISPLAY -u WAYLAND_DISPLAY BUILD_DIR="$BUILD_DIR" BRIVANA_DATA_DIR="$DATA_DIR" \
  BRIVANA_BACKEND_PORT=0 BRIVANA_BACKEND_MONGO_PORT=0 \
  XDG_CONFIG_HOME="$DATA_DIR/config" XDG_DATA_HOME="$DATA_DIR/data" XDG_CACHE_HOME="$DATA_DIR/cache" \
  XDG_RUNTIME_DIR="$DATA_DIR/runtime" \
  BRIVANA_DOCUMENTS_DIR="$DATA_DIR/documents" \
  setsid bash scripts/run-demo.sh >"$LOG" 2>&1 </dev/null &
DEMO_PID=$!
# Every process of this walk carries the walk's folder in its environment.
ours() {
  grep -lzs -- "$DATA_DIR" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | grep -vx "$$" || true
}
finish() {
  kill -INT "$DEMO_PID" 2>/dev/null || true
  for _ in $(seq 1 600); do
    kill -0 "$DEMO_PID" 2>/dev/null || break
    sleep 0.1
  done
  # What did not end with the script (each runs in a session of its own).
  for pid in $(ours); do kill -TERM "$pid" 2>/dev/null || true; done
  sleep 1
  for pid in $(ours); do kill -KILL "$pid" 2>/dev/null || true; done
  # The app's and the stand-in's logs stay with the screenshots.
  mkdir -p "$OUT/logs"
  find "$DATA_DIR" \( -name '*.log' -o -name 'error_logs_*.txt' \) -type f -exec cp --backup=numbered -t "$OUT/logs" {} + 2>/dev/null || true
  rm -rf "$DATA_DIR"
}
trap finish EXIT

RUN_DIR=$DATA_DIR/run
for _ in $(seq 1 3000); do
  grep -q "^Press Ctrl+C here" "$LOG" 2>/dev/null && break
  kill -0 "$DEMO_PID" 2>/dev/null || { echo "run-demo.sh ended early; see $LOG" >&2; exit 1; }
  sleep 0.2
done
# The screen's number is written a moment after the line above may show.
for _ in $(seq 1 150); do
  [ -n "$(tr -dc '0-9' <"$RUN_DIR/display" 2>/dev/null)" ] && break
  kill -0 "$DEMO_PID" 2>/dev/null || { echo "run-demo.sh ended early; see $LOG" >&2; exit 1; }
  sleep 0.2
done
export DISPLAY=":$(tr -dc '0-9' <"$RUN_DIR/display")" XAUTHORITY="$RUN_DIR/Xauthority"
# The window maps a moment after the process starts.
for _ in $(seq 1 150); do
  xdotool search --onlyvisible --name . >/dev/null 2>&1 && break
  kill -0 "$DEMO_PID" 2>/dev/null || { echo "run-demo.sh ended early; see $LOG" >&2; exit 1; }
  sleep 0.2
done
sleep 3

n=0
shot() {
  n=$((n + 1))
  xwd -root -silent | convert xwd:- "$OUT/$(printf '%02d' "$n")-$1.png"
  echo "shot $OUT/$(printf '%02d' "$n")-$1.png"
}
step() {
  local verb=$1
  shift
  case $verb in
    type) xdotool type --delay 60 -- "$*" ;;
    key) xdotool key --delay 120 "$@" ;;
    wait) sleep "$1" ;;
    click) xdotool mousemove "$1" "$2" click 1 ;;
    shot) shot "$1" ;;
    focus) echo "keys with: $(xdotool getwindowfocus getwindowname 2>&1 || true)" ;;
    '' | '#'*) ;;
    *) echo "unknown step: $verb $*" >&2; exit 1 ;;
  esac
}

default_steps() {
  cat <<'EOF'
type 9876543211
key Return
wait 2
type demo@123
key Return
wait 8
shot signed-in
type parsan
wait 2
key Return
wait 2
key Return
wait 1
type 20
key Return
wait 2
shot item-billed
key F4
wait 1
shot bill-to-shown
type Siddharth
wait 3
shot customer-suggestions
key Down Return
wait 3
shot customer-chosen
key F8
wait 3
shot payment-dialog
type 300
key Return
wait 2
type 248
key Return
wait 2
shot upi-and-cash
key Return
wait 3
shot paid
# The payment's Submit left the keys on the bill's Submit: Enter sells.
key Return
wait 6
shot submitted
key ctrl+t
wait 2
type parsan
wait 2
key Return
wait 2
key Return
type 2
key Return
wait 2
shot second-tab
key ctrl+Prior
wait 2
shot back-to-first
key ctrl+Next
wait 2
shot forward-to-second
EOF
}

if [ -n "$STEPS" ]; then
  exec 3<"$STEPS"
else
  exec 3< <(default_steps)
fi
while read -r verb rest <&3; do
  # shellcheck disable=SC2086
  step "$verb" $rest
done
echo "The walk ended; screenshots in $OUT"
