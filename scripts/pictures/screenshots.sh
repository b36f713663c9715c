#!/usr/bin/env bash
# Screenshots of Orvalink for docs/: three simulated units expanded (channels
# numbered 1-12 across them, links the units hold shown in their link boxes),
# the same shrunk, the Device Setup dialog open (with a fourth unit that
# another computer holds), the Update Emulations dialog restoring a backup
# and the Update Firmware dialog, both in the middle of their jobs, and a
# unit shown disconnected.
#
#   scripts/pictures/screenshots.sh [OUTPUT_FOLDER]     (default docs/)
#
# Everything runs inside the private network namespace (scripts/run/isolated) on
# a virtual display of its own (Xvfb, with a window manager when one is
# installed), with a fresh settings store. The program walks through the
# pictures itself (its automation's "screenshots" request, see
# surface/qt/screenshot_driver.h); this script silences the third unit when the program asks for it.
# QUADREL_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUADREL_BUILD_DIR:-build}
out=$(realpath -m "${1:-docs}")
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target orvalink quadrel-sim quadrelctl
  mkdir -p "$out"
  exec scripts/run/isolated "$0" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own.
display=:77
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
if command -v openbox >/dev/null; then
  openbox >"$work/wm.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

# Three units that look used.
sim=$work/sim.sock
"$build/sim/quadrel-sim" --control "$sim" \
  --unit 10.77.0.11 --unit-name "STAGE LEFT" \
  --unit 10.77.0.12 --unit-name "DRUM RISER" \
  --unit 10.77.0.13 --unit-name "BOOTH" \
  --unit 10.77.0.14 --unit-name "FOH RACK" >"$work/sim.log" 2>&1 &
pids+=($!)
ctl=$build/quadrelctl/quadrelctl
for _ in $(seq 50); do "$ctl" get 10.77.0.13 0 >/dev/null 2>&1 && break; sleep 0.1; done
edit() { "$ctl" edit "$@" >/dev/null; }
edit 10.77.0.11 1 name "LEAD VOX"; edit 10.77.0.11 1 gain 46; edit 10.77.0.11 1 phantom on
edit 10.77.0.11 1 model "BRASS 76"; edit 10.77.0.11 1 harmonics 6
edit 10.77.0.11 2 name "BVOX"; edit 10.77.0.11 2 gain 38; edit 10.77.0.11 2 highpass on
edit 10.77.0.11 3 name "AC GTR"; edit 10.77.0.11 3 gain 30; edit 10.77.0.11 3 model "VALVE 53"
edit 10.77.0.11 4 name "KEYS"; edit 10.77.0.11 4 input line; edit 10.77.0.11 4 gain 4
edit 10.77.0.12 1 name "KICK"; edit 10.77.0.12 1 gain 24; edit 10.77.0.12 1 phase on
edit 10.77.0.12 2 name "SNARE"; edit 10.77.0.12 2 gain 32; edit 10.77.0.12 2 saver on
edit 10.77.0.12 3 name "OH L"; edit 10.77.0.12 3 gain 40; edit 10.77.0.12 3 phantom on
edit 10.77.0.12 4 name "OH R"; edit 10.77.0.12 4 gain 40; edit 10.77.0.12 4 phantom on
edit 10.77.0.12 unit rate 48
edit 10.77.0.13 1 name "HOST"; edit 10.77.0.13 1 gain 50; edit 10.77.0.13 1 model "AMBER 1969"
edit 10.77.0.13 2 name "GUEST"; edit 10.77.0.13 2 gain 48
edit 10.77.0.13 unit text "PODCAST"
# Links the units already hold when Orvalink starts (unit link word 44, a
# byte per channel): the overheads on absolute bus 2 ("F2"), the two vocals
# on relative bus 2 ("R2").
setword() { "$ctl" set "$@" >/dev/null; }
setword 10.77.0.12 44 0x02020000
setword 10.77.0.11 44 0x00001212
# A model whose name carries an impedance ("TAPE 600|o", shown "TAPE 600
# Ohms") and a channel without a name ("Nameless").
setword 10.77.0.13 18 0x45504154; setword 10.77.0.13 19 0x30303620
setword 10.77.0.13 20 0x20206F7C; setword 10.77.0.13 21 0x51000600
setword 10.77.0.13 38 0; setword 10.77.0.13 39 0; setword 10.77.0.13 40 0
# The fourth is in use by another computer: listed, not added.
"$build/sim/quadrel-sim" --control "$sim" --send "reserve 4" >/dev/null

# The program, with a settings store of its own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
shots=$work/shots
mkdir -p "$shots"
# The backup the Update Emulations dialog restores into the first unit.
"$ctl" emulations backup 10.77.0.11 "$shots/all.vrb" >/dev/null
# The tour starts at the automation's first beat, while the program still
# asks its first-run question.
printf 'screenshots\n' >"$shots/request"
ORVALINK_AUTOMATION=$shots "$build/surface/qt/orvalink" >"$work/orvalink.log" 2>&1 &
app=$!
pids+=($app)
for _ in $(seq 600); do
  [ -e "$shots/disconnect-now" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
# The third unit stops answering its polls properly: after eleven failed
# polls it is shown disconnected.
"$build/sim/quadrel-sim" --control "$sim" --send "fault 3 status statuspoll 5" >/dev/null
wait "$app" || { echo "orvalink ended with $?"; cat "$work/orvalink.log"; exit 1; }
cp "$shots"/*.png "$out"/
ls -1 "$out"/orvalink-*.png
