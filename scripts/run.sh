#!/usr/bin/env bash
# Runs the program against the local stand-in backend with demo data.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"

build=build/dev
"$build/tellumo_devserver" --port 3006 --demo &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 50); do
  if curl -fsS http://127.0.0.1:3006/api/health >/dev/null 2>&1; then break; fi
  sleep 0.1
done

export TELLUMO_CONFIG="$PWD/scripts/demo-config.json"
# The web view's sandbox refuses to start as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
"$build/tellumo_business" "$@"
