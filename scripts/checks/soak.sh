#!/usr/bin/env bash
# Soak: Orvalink left running for MINUTES while the units, the network and
# the people around it misbehave, then checked (scripts/checks/soak.py holds the
# run and its checks).
#
#   scripts/checks/soak.sh [--seed N] [MINUTES] [UNITS]   (default 30 minutes, 8 units)
#
# UNITS simulated units per build, a quarter of them (at least one) kept
# outside the application, some of Orvalink's losing 30 % of their requests
# or replies the whole run; faults switched on and off through the
# simulator's control channel; Orvalink on a virtual display (Xvfb); edits
# of every setting from quadrelctl, the front panels, clicks on Orvalink's
# panels, settings files loaded and saved through Orvalink, and a pipe
# client, and conflicts (the front panel and Orvalink on one channel word at
# once). At the end it prints a table of the checks (no edit lost, setting
# by setting; no crash, no sanitizer report, no thread left behind, "not
# responding" declared when and only when it should be, memory, polls per
# second, the UI thread's lateness) and the figures (edits per second, share
# of failed polls by fault kind, how often each recovery path ran), and
# exits 1 when a check failed.
#
# It runs the plain build (build/) and the ASan+UBSan build (build-asan/,
# the asan preset) side by side, each with its own units and display, in one
# private network (scripts/run/isolated). SOAK_BUILDS="build" runs only the plain
# one (the test command's short run does so, to keep CI short).
# SOAK_GATE=invariants makes only a crash, a sanitizer report, a thread left
# behind or memory growth fail the run (the test command's short run); the
# other rows are still printed.
# SOAK_OUT=DIR keeps the logs there (default: a folder under /tmp).
# --seed N (or SOAK_SEED=N) makes the random choices of an earlier run
# again (its seed is printed at the start and in the table); without it
# every run draws a new seed.
set -euo pipefail
cd "$(dirname "$0")/../.."
seed=${SOAK_SEED:-}
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) [ $# -ge 2 ] || { echo "soak: --seed needs a number" >&2; exit 2; }
            seed=$2; shift 2 ;;
    --seed=*) seed=${1#--seed=}; shift ;;
    *) positional+=("$1"); shift ;;
  esac
done
if [ -n "$seed" ] && ! [[ $seed =~ ^[0-9]+$ ]]; then
  echo "soak: the seed is a whole number" >&2
  exit 2
fi
minutes=${positional[0]:-30}
units=${positional[1]:-8}
builds=${SOAK_BUILDS:-build build-asan}
out=${SOAK_OUT:-/tmp/quadrel-soak-$$}

if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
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
  exec env QUADREL_HOSTS=$((2 * units + 4)) SOAK_OUT="$out" SOAK_BUILDS="$builds" SOAK_SEED="$seed" \
    scripts/run/isolated "$0" "$minutes" "$units"
fi

# shellcheck disable=SC2086
exec python3 -B scripts/checks/soak.py "$minutes" "$units" --builds $builds --out "$out" ${seed:+--seed "$seed"}
