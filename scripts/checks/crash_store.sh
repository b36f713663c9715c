#!/usr/bin/env bash
# Crash consistency: kills Orvalink, `quadrelctl activate` and the
# simulator's state writer with SIGKILL at random moments while they write
# the settings store, settings files and the simulator's state, ROUNDS
# rounds in turn (default 1000); after each round every value and file must
# be the old or a new content, never torn, and the next start-up must read
# it (scripts/checks/crash_store.py holds the rounds and the checks). Prints a
# table; exits 1 when a check failed.
#
#   scripts/checks/crash_store.sh [ROUNDS]
# QUADREL_BUILD_DIR picks the build folder (default build/); CRASH_OUT=DIR
# keeps the files and logs there (default: a folder under /tmp).
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-1000}
build=${QUADREL_BUILD_DIR:-build}
out=${CRASH_OUT:-/tmp/quadrel-crash-$$}
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  [ "$build" = build ] && cmake --preset default >/dev/null
  cmake --build "$build" --target orvalink quadrel-sim quadrelctl >/dev/null
  exec env QUADREL_BUILD_DIR="$build" CRASH_OUT="$out" scripts/run/isolated "$0" "$rounds"
fi
exec python3 scripts/checks/crash_store.py "$rounds" --build "$build" --out "$out" --seed "${CRASH_SEED:-1}"
