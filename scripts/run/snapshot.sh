#!/usr/bin/env bash
# A PNG of the virtual display that scripts/run/run_orvalink.sh uses when there
# is no desktop (Xvfb keeps its screen in /tmp/orvalink-display/Xvfb_screen0,
# an XWD image). Run it from any terminal while Orvalink runs:
#
#   scripts/run/snapshot.sh [FILE.png]        (default orvalink.png)
set -euo pipefail
out=${1:-orvalink.png}
screen=${QUADREL_SCREEN:-/tmp/orvalink-display/Xvfb_screen0}
if [ ! -e "$screen" ]; then
  echo "no virtual display at $screen: is scripts/run/run_orvalink.sh running without a desktop?" >&2
  exit 1
fi
python3 - "$screen" "$out" <<'EOF'
# XWD (as Xvfb keeps it: 24-bit TrueColor, 32 bits per pixel, ZPixmap) to PNG.
import struct, sys, zlib
src, dst = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
fields = struct.unpack('>25I', data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
ncolors = fields[19]
if bits_per_pixel != 32:
    sys.exit('unexpected XWD layout: %d bits per pixel' % bits_per_pixel)
pixels = data[header_size + 12 * ncolors:]
rows = []
for y in range(height):
    line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]
    if byte_order == 0:  # least significant byte first: B G R x
        b, g, r = line[0::4], line[1::4], line[2::4]
    else:                # x R G B
        r, g, b = line[1::4], line[2::4], line[3::4]
    row = bytearray(3 * width)
    row[0::3], row[1::3], row[2::3] = r, g, b
    rows.append(b'\0' + bytes(row))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
open(dst, 'wb').write(png)
print(dst)
EOF
