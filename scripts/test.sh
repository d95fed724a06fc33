#!/usr/bin/env bash
# Builds the CI preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test:
# inside a private D-Bus session with an unlocked keyring, with an Xvfb display for the tests
# that need a real window system. Arguments go to ctest: `scripts/test.sh -R test_orders` runs
# the suites whose names match; TELLUMO_JOBS sets how many jobs build and test at once.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=${TELLUMO_JOBS:-$(nproc)}
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"

export QT_QPA_PLATFORM=offscreen
# Qt and fontconfig keep allocations until exit on purpose; leak reports would only be noise.
# Freed memory stays with the process: handing it back and taking it again costs a page fault per
# page, which is most of the suites' kernel time here.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0:new_delete_type_mismatch=0:allocator_release_to_os_interval_ms=-1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QTWEBENGINE_DISABLE_SANDBOX=1
# Every host of the program is the stand-in on loopback unless a test says otherwise.
export TELLUMO_CONFIG="$PWD/scripts/demo-config.json"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"

# Tests write many small files (preferences, tile caches) and sync each one; in a folder in
# memory that costs next to nothing. Elsewhere when the memory folder is missing or small.
root=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge $((2 * 1024 * 1024)) ]; then
  root=/dev/shm
fi
work=$(mktemp -d -p "$root")
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own for tests that ask for the xcb platform.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# Tests must never see the developer's own preferences or keyring.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"

dbus-run-session -- sh -c '
  echo -n test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  jobs=$1; shift
  ctest --preset ci -j "$jobs" --timeout 600 "$@"
' sh "$jobs" "$@"
