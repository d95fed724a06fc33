#!/usr/bin/env bash
# Runs the program against the local stand-in backend with demo data. The position is a replay
# of a drive near the demo orders. With --driver the demo driver's sign-in is stored first, so
# the program opens the driver side (in a private keyring session when none is running).
set -euo pipefail
cd "$(dirname "$0")/.."

driver=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--driver" ]; then driver=1; else args+=("$arg"); fi
done

if [ "$driver" = 1 ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${TELLUMO_RUN_SESSION:-}" ]; then
  scripts/setup.sh
  export TELLUMO_RUN_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

# TELLUMO_RUN_PRESET, TELLUMO_RUN_PORT and TELLUMO_RUN_JOBS let several runs share one machine.
# The run preset compiles in unity batches without debug information, so a first start on a
# fresh machine compiles a fraction of what the development preset does.
preset="${TELLUMO_RUN_PRESET:-run}"
port="${TELLUMO_RUN_PORT:-3006}"
export TELLUMO_RUN_PORT="$port"

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" -j "${TELLUMO_RUN_JOBS:-$(nproc)}" \
  --target tellumo_business tellumo_devserver tellumo_demo_session

build="build/$preset"
python3 scripts/demo_drive.py "$build/demo"
python3 scripts/demo_camera.py "$build/demo/camera"

# TELLUMO_RUN_FIXTURES names another fixtures folder (scripts/seller_fixtures.py writes one with a
# real seller's amounts of data).
fixtures=()
if [ -n "${TELLUMO_RUN_FIXTURES:-}" ]; then fixtures=(--fixtures "$TELLUMO_RUN_FIXTURES"); fi
"$build/tellumo_devserver" --port "$port" --demo "${fixtures[@]+"${fixtures[@]}"}" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 50); do
  if curl -fsS "http://127.0.0.1:$port/api/health" >/dev/null 2>&1; then break; fi
  sleep 0.1
done

export TELLUMO_CONFIG="$PWD/$build/demo/demo-config.json"
if [ "$driver" = 1 ]; then
  if [ -n "${TELLUMO_RUN_SESSION:-}" ]; then
    # The private session's keyring, unlocked with a throwaway password.
    echo -n demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  fi
  # The demo driver's preferences stay apart from the user's own.
  export TELLUMO_PREFERENCES_DIR="$PWD/$build/demo/driver-preferences"
  rm -rf "$TELLUMO_PREFERENCES_DIR"
  mkdir -p "$TELLUMO_PREFERENCES_DIR"
  "$build/tellumo_demo_session" --backend "http://127.0.0.1:$port"
fi
# The web view's sandbox refuses to start as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
"$build/tellumo_business" "${args[@]+"${args[@]}"}"
