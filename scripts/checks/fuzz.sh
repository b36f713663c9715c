#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a
# while: every parser of outside data (reply frames, the simulator's requests,
# pipe messages, OSC datagrams, settings and emulation files, store values,
# the plug-in's chunk and layout strings, pictures) must refuse bad input without crashing,
# leaking or running into undefined behaviour.
#
#   scripts/checks/fuzz.sh                      30 seconds per target
#   scripts/checks/fuzz.sh 600                  ten minutes per target
#   scripts/checks/fuzz.sh 1800 10000000        until 10 million executions, at most
#                                        30 minutes per target
#   FUZZ_JOBS=2 scripts/checks/fuzz.sh ...      two targets at a time
#   FUZZ_TARGETS="reply_frame_fuzz pipe_server_fuzz" scripts/checks/fuzz.sh ...
#
# Ends with a table (target, executions, seconds, executions per second,
# result). A crash, leak or sanitizer report leaves its input in
# build-fuzz/findings/ and fails the run. Runs inside the private network.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${QUADREL_ISOLATED:-}" ]; then
  scripts/setup/install_deps.sh
  exec scripts/run/isolated env QUADREL_ISOLATED=1 "$0" "$@"
fi
seconds=${1:-30}
runs=${2:-0}
jobs=${FUZZ_JOBS:-1}
cmake --preset fuzz >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/findings build-fuzz/results
rm -f build-fuzz/results/*

run_target() {
  local target=$1 name work start end status=ok
  name=$(basename "$target")
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -n tests/fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true; fi
  start=$(date +%s.%N)
  if ! "$target" -max_total_time="$seconds" -runs="$(( runs > 0 ? runs : -1 ))" \
      -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$name"- \
      "$work" >build-fuzz/"$name".log 2>&1; then
    status=FAILED
  fi
  end=$(date +%s.%N)
  local executions
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' build-fuzz/"$name".log | tail -1)
  printf '%s %s %s %s\n' "$name" "${executions:-0}" "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')" "$status" \
    >build-fuzz/results/"$name"
  echo "== $name: ${executions:-0} executions, $status"
  if [ "$status" != ok ]; then tail -40 build-fuzz/"$name".log; fi
}

targets=()
for target in build-fuzz/tests/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $(basename "$target") "* ]]; then continue; fi
  targets+=("$target")
done

running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
echo
echo "| target | executions | seconds | executions/s | result |"
echo "|---|---:|---:|---:|---|"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [ ! -f build-fuzz/results/"$name" ]; then
    echo "| $name | - | - | - | not run |"
    status=1
    continue
  fi
  read -r _ executions elapsed result <build-fuzz/results/"$name"
  rate=$(awk -v n="$executions" -v t="$elapsed" 'BEGIN {printf "%d", n / (t + 0.001)}')
  printf '| %s | %s | %.0f | %s | %s |\n' "$name" "$executions" "$elapsed" "$rate" \
    "$([ "$result" = ok ] && echo "no crash, leak or UB" || echo "FAILED")"
  [ "$result" = ok ] || status=1
done
exit $status
