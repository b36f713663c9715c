#!/usr/bin/env bash
# A screenshot of the Tavo LV2 plugin's UI in jalv's window, for docs/:
# two simulated units, Orvalink without a window, jackd with its dummy
# driver and jalv.gtk3 on a virtual display (Xvfb, openbox), taken with xwd
# and turned into a PNG here.
#
#   scripts/pictures/lv2_screenshot.sh [OUTPUT_PNG]     (default docs/tavo-lv2-jalv.png)
#
# Everything runs inside the private network namespace (scripts/run/isolated).
# QUADREL_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUADREL_BUILD_DIR:-build}
out=$(realpath -m "${1:-docs/tavo-lv2-jalv.png}")
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target orvalink quadrel-sim quadrelctl tavo_lv2_bundle
  mkdir -p "$(dirname "$out")"
  exec scripts/run/isolated "$0" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for (( i=${#pids[@]}-1; i>=0; i-- )); do kill "${pids[$i]}" 2>/dev/null || true; wait "${pids[$i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display=:78
Xvfb "$display" -screen 0 640x400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
if command -v openbox >/dev/null; then
  openbox >"$work/wm.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run LV2_PATH=$(realpath "$build/lv2")
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

sim=$work/sim.sock
"$build/sim/quadrel-sim" --control "$sim" --unit 10.77.0.11 --unit-name "STAGE LEFT" \
  --unit 10.77.0.12 --unit-name "DRUM RISER" >"$work/sim.log" 2>&1 &
pids+=($!)
ctl=$build/quadrelctl/quadrelctl
for _ in $(seq 50); do "$ctl" get 10.77.0.11 0 >/dev/null 2>&1 && break; sleep 0.1; done
"$ctl" edit 10.77.0.11 1 name "LEAD VOX" >/dev/null
"$ctl" edit 10.77.0.11 1 gain 46 >/dev/null
"$ctl" edit 10.77.0.11 1 phantom on >/dev/null
"$ctl" edit 10.77.0.11 1 harmonics 6 >/dev/null
"$ctl" activate 10.77.0.11 10.77.0.12 >/dev/null
"$build/sim/quadrel-sim" --control "$sim" --send "signal 1 1 96" >/dev/null

QT_QPA_PLATFORM=offscreen "$build/surface/qt/orvalink" >"$work/orvalink.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/Orvalink" ] && break; sleep 0.1; done
sleep 1

export JACK_DEFAULT_SERVER=tavo-shot JACK_NO_AUDIO_RESERVATION=1
jackd -n tavo-shot -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s tavo-shot -w -t 20 >/dev/null 2>&1
jalv.gtk3 https://www.brightholt.example/quadrel/tavo/BAAA >"$work/jalv.log" 2>&1 &
pids+=($!)
sleep 6

xwd -root -silent >"$work/shot.xwd"
python3 - "$work/shot.xwd" "$out" <<'PY'
# XWD (ZPixmap, 24/32 bits per pixel) to an RGB PNG.
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header_size, width, height, byte_order, bpp, bpl, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
if bpp not in (24, 32):
    sys.exit('unexpected %d bits per pixel' % bpp)
step = bpp // 8
pixels = data[header_size + 12 * ncolors:]
rows = []
for y in range(height):
    row = pixels[y * bpl:y * bpl + width * step]
    out = bytearray(b'\0')
    for x in range(width):
        p = row[step * x:step * x + step]
        # Least significant byte first: blue, green, red.
        out += bytes((p[2], p[1], p[0])) if byte_order == 0 else bytes(p[step - 3:step])
    rows.append(bytes(out))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
PY
grep -i -E 'error|fail' "$work/jalv.log" || true
echo "$out"
