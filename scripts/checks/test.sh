#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test inside the private
# network namespace (scripts/run/isolated).
#
#   scripts/checks/test.sh            plain build (build/)
#   scripts/checks/test.sh --asan     AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   scripts/checks/test.sh --tsan     ThreadSanitizer (build-tsan/)
# Further arguments go to ctest, e.g. scripts/checks/test.sh -R Link. The plain run
# then runs a 1-minute soak (scripts/checks/soak.sh, plain build only) and 30
# crash-consistency rounds (scripts/checks/crash_store.sh), and ends with a short
# run of every fuzz target (scripts/checks/fuzz.sh, clang); QUADREL_FUZZ_SECONDS
# sets its length per target (0 skips it), QUADREL_SOAK_MINUTES=0 skips the
# soak and the crash rounds.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup/install_deps.sh

# The configurations are CMakePresets.json's: default, asan, tsan.
preset=default
dir=build
case "${1:-}" in
  --asan) preset=asan; dir=build-asan; shift ;;
  --tsan) preset=tsan; dir=build-tsan; shift ;;
esac

cmake --preset "$preset"
cmake --build "$dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
scripts/run/isolated ctest --test-dir "$dir" --output-on-failure --timeout 600 -j2 "$@"

# Short runs of the soak (plain build: the ASan one would double CI's build)
# and of the crash-consistency rounds; QUADREL_SOAK_MINUTES=0 skips both.
# The short soak fails the run on a crash, a sanitizer report, a thread left
# behind or memory growth; its timing-dependent rows are printed only.
soak_minutes=${QUADREL_SOAK_MINUTES:-1}
if [ "$preset" = default ] && [ $# -eq 0 ] && [ "$soak_minutes" != 0 ]; then
  SOAK_BUILDS=build SOAK_GATE=invariants scripts/checks/soak.sh "$soak_minutes" 8
  scripts/checks/crash_store.sh "${QUADREL_CRASH_ROUNDS:-30}"
fi

fuzz_seconds=${QUADREL_FUZZ_SECONDS:-20}
if [ "$preset" = default ] && [ $# -eq 0 ] && [ "$fuzz_seconds" != 0 ]; then
  scripts/checks/fuzz.sh "$fuzz_seconds"
fi
