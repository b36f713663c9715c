#!/usr/bin/env bash
# Soak: Orvalink left running for MINUTES while the units, the network and
# the people around it misbehave, then checked (scripts/soak.py holds the
# run and its checks).
#
#   scripts/soak.sh [MINUTES] [UNITS]         (default 30 minutes, 8 units)
#
# UNITS simulated units per build, a quarter of them (at least one) kept
# outside the application; faults switched on and off through the
# simulator's control channel; Orvalink on a virtual display (Xvfb); edits
# from quadrelctl, the front panels, settings files loaded and saved through
# Orvalink, and a pipe client. At the end it prints a table of the checks
# (no edit lost, no crash, no sanitizer report, no thread left behind,
# "not responding" declared when and only when it should be, memory) and
# the figures (edits per second, share of failed polls by fault kind), and
# exits 1 when a check failed.
#
# It runs the plain build (build/) and the ASan+UBSan build (build-asan/,
# the asan preset) side by side, each with its own units and display, in one
# private network (scripts/isolated). SOAK_BUILDS="build" runs only the plain
# one (the test command's short run does so, to keep CI short).
# SOAK_GATE=invariants makes only a crash, a sanitizer report, a thread left
# behind or memory growth fail the run (the test command's short run); the
# other rows are still printed.
# SOAK_OUT=DIR keeps the logs there (default: a folder under /tmp);
# SOAK_SEED=N changes the random choices.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
units=${2:-8}
builds=${SOAK_BUILDS:-build build-asan}
out=${SOAK_OUT:-/tmp/quadrel-soak-$$}

if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/install-deps.sh
  for b in $builds; do
    case "$b" in
      build) cmake --preset default >/dev/null ;;
      build-asan) cmake --preset asan >/dev/null ;;
      *) [ -f "$b/CMakeCache.txt" ] || { echo "soak: $b is not a build folder" >&2; exit 2; } ;;
    esac
    cmake --build "$b" --target orvalink quadrel-sim quadrelctl >/dev/null
  done
  case " $builds " in
    *" build-asan "*) ;;
    *) echo "soak: plain build only (no sanitizer checks in this run)" ;;
  esac
  # One namespace for the whole soak: two lanes of units need the room.
  exec env QUADREL_HOSTS=$((2 * units + 4)) SOAK_OUT="$out" SOAK_BUILDS="$builds" \
    scripts/isolated "$0" "$minutes" "$units"
fi

# shellcheck disable=SC2086
exec python3 scripts/soak.py "$minutes" "$units" --builds $builds --out "$out" --seed "${SOAK_SEED:-1}"
