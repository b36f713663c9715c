#!/usr/bin/env bash
# Renders the unit panel pictures in docs/ with quadrel-render: expanded and
# shrunk panels, indicators lit, a line-input and a relatively linked strip,
# the disconnected and reserved pictures, and one panel read live from a
# simulated unit that holds a link. Runs inside the private network
# namespace (the live panel talks to quadrel-sim).
#   scripts/pictures/render_panels.sh [OUTDIR]        (default: docs)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-docs}
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target quadrel-render quadrel-sim quadrelctl
  exec env QUADREL_ISOLATED=1 scripts/run/isolated "$0" "$@"
fi
mkdir -p "$out"
render=build/surface/render/quadrel-render

# A session as an engineer would leave it: names, models, gains, switches.
session=(
  --name "STUDIO A" --edit "unit text TRACKING" --edit "unit rate 96"
  --edit "1 name KICK IN" --edit "1 gain 38" --edit "1 phantom on" --edit "1 harmonics 4"
  --edit "2 name SNARE TOP" --edit "2 gain 44" --edit "2 highpass on" --edit "2 harmonics 9"
  --edit "3 name VOX" --edit "3 gain 52" --edit "3 phantom on" --edit "3 saver on"
  --edit "3 harmonics 6"
  --edit "4 name BASS DI" --edit "4 input line" --edit "4 gain 5" --edit "4 hiz on"
)
indicators=(--meter 1=38 --meter 2=52 --meter 3=61 --meter 4=24 --clip 2=held --clip 3=red
  --saver 3 --lock --edit "unit clock word")

$render "$out/panel-expanded.png" "${session[@]}"
$render "$out/panel-shrunk.png" --shrunk "${session[@]}"
$render "$out/panel-indicators.png" "${session[@]}" "${indicators[@]}"
$render "$out/panel-indicators-shrunk.png" --shrunk "${session[@]}" "${indicators[@]}"
# Channels 1 and 2 on relative gain link bus 1; channel 4 a line input.
$render "$out/panel-linked.png" "${session[@]}" --link 1=9 --link 2=9 --link 3=2
$render "$out/panel-disconnected.png" --disconnected
$render "$out/panel-reserved.png" --reserved
$render "$out/panel-disconnected-shrunk.png" --disconnected --shrunk

# One panel read from a simulated unit.
build/sim/quadrel-sim --unit 10.77.0.11 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  build/quadrelctl/quadrelctl get 10.77.0.11 0 >/dev/null 2>&1 && break
  sleep 0.1
done
# The unit holds a link of its own: channels 1 and 2 on absolute bus 3.
build/quadrelctl/quadrelctl set 10.77.0.11 44 0x00000303 >/dev/null
$render "$out/panel-live.png" --live 10.77.0.11
echo "panels written to $out/"
