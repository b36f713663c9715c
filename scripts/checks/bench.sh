#!/usr/bin/env bash
# Builds (optimised) and runs the benchmarks inside the private network.
# Arguments go to the benchmark program, e.g. --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup/install_deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUADREL_TESTS=ON >/dev/null
cmake --build build-bench --target link_bench units_bench surface_bench pipe_bench \
  flash_jobs_bench unit_workers_bench osc_bench
scripts/run/isolated build-bench/bench/link_bench "$@"
scripts/run/isolated build-bench/bench/units_bench "$@"
scripts/run/isolated build-bench/bench/surface_bench "$@"
scripts/run/isolated build-bench/bench/pipe_bench "$@"
scripts/run/isolated build-bench/bench/osc_bench "$@"
scripts/run/isolated build-bench/bench/flash_jobs_bench "$@"
# About 90 s: a minute of eight units with one of them silent, then 32 units.
scripts/run/isolated build-bench/bench/unit_workers_bench "$@"
