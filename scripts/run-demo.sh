#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in backend with its demo
# data and opens the application against it. Without a display the window is
# on a virtual screen (Xvfb) served over VNC on loopback only. Ctrl+C closes
# the application as its close button does (logout, log written), and only
# then stops the backend.
set -euo pipefail
cd "$(dirname "$0")/.."

# Until the application runs, Ctrl+C simply ends the script (and cleanup runs).
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVANA_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The demo folder holds the database (password hashes, session cookies) and the
# virtual screen's keys: the user's alone.
DEFAULT_DATA_DIR=$HOME/.local/share/brivana-demo
DATA_DIR=${BRIVANA_DATA_DIR:-$DEFAULT_DATA_DIR}
if [ ! -d "$DATA_DIR" ] || [ "$DATA_DIR" = "$DEFAULT_DATA_DIR" ]; then
  (umask 077 && mkdir -p "$DATA_DIR")
  chmod 700 "$DATA_DIR"
fi
RUN_DIR=$DATA_DIR/run
(umask 077 && mkdir -p "$RUN_DIR")
chmod 700 "$RUN_DIR"

BACKEND_PID=""
APP_PID=""
VNC_PID=""
XVFB_PID=""
COMPOSITOR_PID=""
MAIL_PID=""

# Ends one of our children: SIGTERM, then SIGKILL when it is still there after 10 s.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
stop_child() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    running "$pid" || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The instance on the demo database, by its PID file: the one the script
# started, or one the app started in its place ("Restart" on the backend
# badge). Only a process running our built stand-in is stopped.
stop_backend_by_pid_file() {
  local pid exe
  [ -f "$DB.pid" ] || return 0
  pid=$(tr -dc '0-9' <"$DB.pid" 2>/dev/null || true)
  [ -n "$pid" ] || return 0
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
  [ "${exe% (deleted)}" = "$BACKEND_EXE" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    running "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
  trap '' INT TERM HUP
  stop_child "$APP_PID"
  stop_child "$COMPOSITOR_PID"
  stop_child "$VNC_PID"
  stop_child "$XVFB_PID"
  if [ -n "$BACKEND_PID" ]; then
    stop_child "$BACKEND_PID"
    stop_backend_by_pid_file
    echo "Stand-in backend stopped."
  fi
  stop_child "$MAIL_PID"
  rm -f "$RUN_DIR/Xauthority" "$RUN_DIR/vncpasswd"
}
trap cleanup EXIT

# The backend takes its settings from BRIVANA_BACKEND_HOST, _PORT, _DB,
# _SEED_DIR and _MONGO_PORT. They are passed as variables, not options: the
# app's "Restart" starts the program without arguments, and it inherits them
# from the app. The script supplies its defaults where none is set (the
# MongoDB stand-in on the port the app expects, 27017); paths are made
# absolute, since a restarted instance runs in the program's own folder.
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}
export BRIVANA_BACKEND_PORT=${BRIVANA_BACKEND_PORT-8765}
export BRIVANA_BACKEND_DB
BRIVANA_BACKEND_DB=$(absolute "${BRIVANA_BACKEND_DB-$DATA_DIR/backend.sqlite3}")
export BRIVANA_BACKEND_SEED_DIR
BRIVANA_BACKEND_SEED_DIR=$(absolute "${BRIVANA_BACKEND_SEED_DIR-backend/seed}")
export BRIVANA_BACKEND_MONGO_PORT=${BRIVANA_BACKEND_MONGO_PORT-27017}
DB=$BRIVANA_BACKEND_DB
BACKEND_LOG=$DATA_DIR/backend.log
# What the app's "Restart" stops and starts again: the stand-in built here.
BACKEND_EXE=$(cd "$BUILD_DIR/backend" && pwd -P)/brivana_backend_server
export BRIVANA_BACKEND_EXECUTABLE=$BACKEND_EXE

# The error reports of Settings > Help > Report Error go to a mail sink on
# loopback: STARTTLS with its own certificate, then the demo account's login,
# as a real submission server asks. The backend serves that account to the app
# as its "mailDetails" document.
MAIL_DIR=$DATA_DIR/mail
(umask 077 && mkdir -p "$MAIL_DIR" "$RUN_DIR/mail-cert")
export BRIVANA_BACKEND_MAIL_SENDER=${BRIVANA_BACKEND_MAIL_SENDER-brivana-logs@localhost}
export BRIVANA_BACKEND_MAIL_APP_PASSWORD=${BRIVANA_BACKEND_MAIL_APP_PASSWORD-brivana-demo-mail}
export BRIVANA_BACKEND_MAIL_RECEIVER=${BRIVANA_BACKEND_MAIL_RECEIVER-support@localhost}
MAIL_LOG=$RUN_DIR/mail_sink.log
MAIL_SINK_PASSWORD=$BRIVANA_BACKEND_MAIL_APP_PASSWORD setsid /usr/bin/python3 scripts/mail_sink.py --port 0 \
  --mail-dir "$MAIL_DIR" --cert-dir "$RUN_DIR/mail-cert" --user "$BRIVANA_BACKEND_MAIL_SENDER" \
  >"$MAIL_LOG" 2>&1 </dev/null &
MAIL_PID=$!
MAIL_PORT=""
for _ in $(seq 1 100); do
  MAIL_PORT=$(sed -n 's|^listening on smtp://[^ ]*:\([0-9]*\) .*$|\1|p' "$MAIL_LOG" | head -n 1)
  [ -n "$MAIL_PORT" ] && grep -q "^mails land in" "$MAIL_LOG" && break
  kill -0 "$MAIL_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$MAIL_PORT" ]; then
  export BRIVANA_SMTP_HOST=${BRIVANA_SMTP_HOST-127.0.0.1}
  export BRIVANA_SMTP_PORT=${BRIVANA_SMTP_PORT-$MAIL_PORT}
  export BRIVANA_SMTP_CA_FILE=${BRIVANA_SMTP_CA_FILE-$(sed -n 's|^certificate (trust it as the CA file): ||p' "$MAIL_LOG" | head -n 1)}
  echo "Error reports (Settings > Help > Report Error) land in $MAIL_DIR (mail sink on 127.0.0.1:$MAIL_PORT)"
else
  MAIL_PID=""
  echo "The mail sink did not start (see $MAIL_LOG); error reports will fail to send." >&2
fi

# Its own session: the terminal's Ctrl+C must not stop it before the app has logged out.
setsid "$BACKEND_EXE" >"$BACKEND_LOG" 2>&1 </dev/null &
BACKEND_PID=$!

BACKEND_URL=""
for _ in $(seq 1 150); do
  BACKEND_URL=$(sed -n 's|^brivana_backend_server listening on \(http://.*/\)$|\1|p' "$BACKEND_LOG" | head -n 1)
  [ -n "$BACKEND_URL" ] && break
  if ! kill -0 "$BACKEND_PID" 2>/dev/null; then
    wait "$BACKEND_PID" 2>/dev/null || true
    BACKEND_PID=""
    echo "The backend did not start; see $BACKEND_LOG:" >&2
    tail -n 5 "$BACKEND_LOG" >&2
    exit 1
  fi
  sleep 0.2
done
if [ -z "$BACKEND_URL" ]; then
  echo "The backend did not say where it listens within 30 s; see $BACKEND_LOG" >&2
  exit 1
fi
echo "Stand-in backend on $BACKEND_URL (database $DB, log $BACKEND_LOG)"
# A restarted instance comes back on the same port, also when 0 picked it.
export BRIVANA_BACKEND_PORT=${BACKEND_URL##*:}
BRIVANA_BACKEND_PORT=${BRIVANA_BACKEND_PORT%/}

# The app's status store: BRIVANA_MONGODB_URI when set, otherwise the stand-in
# the backend reported (none when its MongoDB port is 0).
MONGO_URL=$(sed -n 's|^brivana_backend_server MongoDB stand-in on \(mongodb://.*/\)$|\1|p' "$BACKEND_LOG" | head -n 1)
if [ -n "$MONGO_URL" ]; then
  BRIVANA_BACKEND_MONGO_PORT=${MONGO_URL##*:}
  BRIVANA_BACKEND_MONGO_PORT=${BRIVANA_BACKEND_MONGO_PORT%/}
fi
if [ -n "${BRIVANA_MONGODB_URI:-}" ]; then
  echo "The application uses BRIVANA_MONGODB_URI=$BRIVANA_MONGODB_URI"
elif [ -n "$MONGO_URL" ]; then
  case $MONGO_URL in
    mongodb://0.0.0.0:*) MONGO_URL="mongodb://127.0.0.1:${MONGO_URL#mongodb://0.0.0.0:}" ;;
    'mongodb://[::]:'*) MONGO_URL="mongodb://[::1]:${MONGO_URL#mongodb://\[::\]:}" ;;
  esac
  export BRIVANA_MONGODB_URI="${MONGO_URL}brivana_offline_db"
  echo "MongoDB stand-in on $BRIVANA_MONGODB_URI"
fi

# The app talks to BRIVANA_BASE_URL when it is set, otherwise to the address
# the backend reported (a wildcard listen address is reached on loopback).
if [ -n "${BRIVANA_BASE_URL:-}" ]; then
  echo "The application uses BRIVANA_BASE_URL=$BRIVANA_BASE_URL"
else
  case $BACKEND_URL in
    http://0.0.0.0:*) BRIVANA_BASE_URL="http://127.0.0.1:${BACKEND_URL#http://0.0.0.0:}" ;;
    'http://[::]:'*) BRIVANA_BASE_URL="http://[::1]:${BACKEND_URL#http://\[::\]:}" ;;
    *) BRIVANA_BASE_URL=$BACKEND_URL ;;
  esac
  export BRIVANA_BASE_URL
fi

# A virtual screen reachable only from this machine: Xvfb on a Unix socket
# with its own key, and x11vnc listening on 127.0.0.1 with a one-time password.
start_virtual_screen() {
  local xauth=$RUN_DIR/Xauthority cookie display=""
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && : >"$xauth")
  # The server takes every key in the file; the client looks its display's up.
  xauth -q -f "$xauth" add :0 . "$cookie"
  rm -f "$RUN_DIR/display"
  setsid Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -auth "$xauth" \
    3>"$RUN_DIR/display" >"$RUN_DIR/xvfb.log" 2>&1 </dev/null &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    display=$(tr -dc '0-9' <"$RUN_DIR/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "Xvfb did not start; see $RUN_DIR/xvfb.log" >&2
    exit 1
  fi
  xauth -q -f "$xauth" add ":$display" . "$cookie"
  # The dialogs lie over the window on a translucent veil, which a bare X
  # server draws black: a compositing manager draws it as meant.
  DISPLAY=":$display" XAUTHORITY="$xauth" setsid xcompmgr >"$RUN_DIR/xcompmgr.log" 2>&1 </dev/null &
  COMPOSITOR_PID=$!

  local password port=""
  password=$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')
  x11vnc -storepasswd "$password" "$RUN_DIR/vncpasswd" >/dev/null 2>&1
  chmod 600 "$RUN_DIR/vncpasswd"
  setsid x11vnc -display ":$display" -auth "$xauth" -localhost -rfbauth "$RUN_DIR/vncpasswd" \
    -forever -shared -noipv6 -quiet -autoport 5900 \
    >"$RUN_DIR/x11vnc.out" 2>"$RUN_DIR/x11vnc.log" </dev/null &
  VNC_PID=$!
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$RUN_DIR/x11vnc.out" | head -n 1)
    [ -n "$port" ] && [ "$port" != 0 ] && break
    kill -0 "$VNC_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ] || [ "$port" = 0 ]; then
    echo "The VNC server did not start; see $RUN_DIR/x11vnc.log" >&2
    exit 1
  fi
  export DISPLAY=":$display" XAUTHORITY="$xauth"
  echo "No display found: the application runs on a virtual screen (Xvfb $DISPLAY)."
  echo "Open a VNC viewer on 127.0.0.1:$port (password $password); it listens on this machine only."
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  start_virtual_screen
fi

# The app in its own session too, so that one Ctrl+C reaches it exactly once:
# passed on by the script. A second Ctrl+C while it closes ends it at once.
SIGNALS_SENT=0
forward() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    echo
    if [ "$SIGNALS_SENT" -eq 0 ]; then
      echo "Closing the application: it logs out and writes its log, then the backend stops."
    else
      echo "Ending the application at once (it writes its log first)."
    fi
    SIGNALS_SENT=$((SIGNALS_SENT + 1))
    kill -"$1" "$APP_PID" 2>/dev/null || true
  fi
}
trap 'forward INT' INT
trap 'forward TERM' TERM
trap 'forward TERM' HUP
setsid "$BUILD_DIR/src/host/brivna_v0" </dev/null &
APP_PID=$!
echo "Press Ctrl+C here to close the application."
APP_CODE=0
while :; do
  wait "$APP_PID" && APP_CODE=0 || APP_CODE=$?
  # Interrupted by a signal (the app still runs): wait on for its end.
  kill -0 "$APP_PID" 2>/dev/null || break
done
APP_PID=""
echo "The application has ended (exit code $APP_CODE)."
exit "$APP_CODE"
