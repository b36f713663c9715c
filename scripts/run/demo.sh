#!/usr/bin/env bash
# The main job: installs what is needed, builds, starts four simulated units
# and lists them with `quadrelctl scan`, all inside the private network
# namespace. Extra arguments replace `scan` (e.g. scripts/run/demo.sh show 10.77.0.11).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target quadrel-sim quadrelctl
  exec scripts/run/isolated "$0" "$@"
fi

units=(10.77.0.11 10.77.0.12 10.77.0.13 10.77.0.14)
args=()
for u in "${units[@]}"; do args+=(--unit "$u"); done
build/sim/quadrel-sim "${args[@]}" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  build/quadrelctl/quadrelctl get "${units[-1]}" 0 >/dev/null 2>&1 && break
  sleep 0.1
done
if [ $# -eq 0 ]; then set -- scan; fi
build/quadrelctl/quadrelctl "$@"
