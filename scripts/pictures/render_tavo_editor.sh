#!/usr/bin/env bash
# Renders the plug-in editor picture in docs/ with tavo-host: a simulated
# unit playing programme on channel 1, Orvalink without a window, and one
# instance of Unit 1 Chn 1 whose settings are made in its editor (an
# emulation chosen from the popup), which then clips. Runs inside the
# private network namespace.
#   scripts/pictures/render_tavo_editor.sh [OUTFILE]     (default: docs/tavo-editor.png)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-docs/tavo-editor.png}
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target tavo-host Tavo orvalink quadrel-sim quadrelctl
  exec env QUADREL_ISOLATED=1 scripts/run/isolated "$0" "$@"
fi
try=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$try"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$try/config XDG_RUNTIME_DIR=$try/run
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
sim=(build/sim/quadrel-sim --control "$try/sim.sock")

"${sim[@]}" --unit 10.77.0.11 >"$try/sim.log" 2>&1 &
pids+=($!)
sleep 1
build/quadrelctl/quadrelctl activate 10.77.0.11 >/dev/null
QT_QPA_PLATFORM=offscreen build/surface/qt/orvalink >"$try/orvalink.log" 2>&1 &
pids+=($!)
sleep 4
"${sim[@]}" --send 'signal 1 1 auto' >/dev/null

# The host waits (pause) until the channel has clipped, then draws.
mkfifo "$try/go"
build/plugin/host/tavo-host insert 'Unit 1 Chn 1' set gain 46 set +48V On set harmonics 5 \
  set 'Session Saver' On set link F1 editor click 240 30 choose 3 idle 10 100 pause idle 8 100 \
  editor --png "$out" <"$try/go" >"$try/host.log" 2>&1 &
host=$!
sleep 4
"${sim[@]}" --send 'clip 1 1' >/dev/null
sleep 0.5
echo go >"$try/go"
wait $host || { cat "$try/host.log"; exit 1; }
tail -1 "$try/host.log"
