#!/usr/bin/env bash
# What Orvalink costs while it only polls: N simulated units (default 8) in
# the private network, Orvalink on a virtual display showing all of them
# (expanded), nobody touching anything. After a warm-up it reads the whole
# process's CPU time and resident memory from /proc over a window and prints
# the CPU share (of one core) and the memory.
#
#   scripts/checks/idle_cost.sh [UNITS] [SECONDS]          (default 8 units, 30 s)
# IDLE_WIDTH=PIXELS makes the window that wide instead (fewer units in
# sight); QUADREL_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUADREL_BUILD_DIR:-build}
units=${1:-8}
seconds=${2:-30}
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target orvalink quadrel-sim quadrelctl >/dev/null
  exec scripts/run/isolated "$0" "$units" "$seconds"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb :79 -screen 0 3840x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S /tmp/.X11-unix/X79 ] && break; sleep 0.1; done
export DISPLAY=:79 QT_QPA_PLATFORM=xcb

args=()
addresses=()
for ((i = 0; i < units; i++)); do
  addresses+=("10.77.0.$((11 + i))")
  args+=(--unit "10.77.0.$((11 + i))")
done
"$build/sim/quadrel-sim" "${args[@]}" >/dev/null 2>&1 &
pids+=($!)
sleep 0.3

# A settings store that already holds the units as the active list, and a
# window as wide as all of them.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/quadrelctl/quadrelctl" activate "${addresses[@]}" --width "${IDLE_WIDTH:-$((396 * units))}" >/dev/null

"$build/surface/qt/orvalink" >"$work/orvalink.log" 2>&1 &
app=$!
pids=("$app" "${pids[@]}")
sleep 10  # start-up and the first polls
if ! kill -0 "$app" 2>/dev/null; then cat "$work/orvalink.log"; exit 1; fi

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app/stat"; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$app/status"; }
start_cpu=$(cpu)
start_ns=$(date +%s%N)
peak=0
for ((s = 0; s < seconds; s++)); do
  sleep 1
  r=$(rss)
  [ "$r" -gt "$peak" ] && peak=$r
done
end_cpu=$(cpu)
end_ns=$(date +%s%N)
threads=$(awk '/^Threads/ {print $2}' "/proc/$app/status")
awk -v c=$((end_cpu - start_cpu)) -v t="$ticks" -v ns=$((end_ns - start_ns)) -v rss="$(rss)" \
    -v peak="$peak" -v units="$units" -v threads="$threads" 'BEGIN {
  wall = ns / 1e9
  printf "orvalink polling %d simulated units, idle, over %.1f s:\n", units, wall
  printf "  CPU   %.1f %% of one core (%.2f s of CPU time)\n", 100 * c / t / wall, c / t
  printf "  RSS   %.1f MB now, %.1f MB at most\n", rss / 1024, peak / 1024
  printf "  threads %d\n", threads
}'
