#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a
# while: every loader of outside data (settings files, emulation files, store
# values) must refuse bad input without crashing.
#
#   scripts/fuzz.sh            30 seconds per target
#   scripts/fuzz.sh 600        ten minutes per target
# A crash leaves its input in build-fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/findings
status=0
for target in build-fuzz/tests/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -n tests/fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true; fi
  echo "== $name ($seconds s)"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix=build-fuzz/findings/"$name"- \
      "$work" 2>build-fuzz/"$name".log; then
    tail -40 build-fuzz/"$name".log
    status=1
  else
    grep -E "^(#[0-9]+|Done)" build-fuzz/"$name".log | tail -1 || true
  fi
done
exit $status
