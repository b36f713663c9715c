#!/usr/bin/env python3
"""The machine's own heartbeat, beside the soak: a process that only sleeps
5 ms at a time and writes down every wake-up that came late (monotonic
time, seconds late). Where Orvalink's UI thread took a beat late while this
process, which does nothing else, was held up over the same stretch, the
machine (other programs on its cores) held both up, not Orvalink's work.

Usage: soak_machine_beat.py OUT; ends on SIGTERM."""
import signal
import sys
import time

PERIOD = 0.005
RECORDED = 0.005  # later than this is written down

stopping = False


def stop(*_):
    global stopping
    stopping = True


signal.signal(signal.SIGTERM, stop)
with open(sys.argv[1], "w", buffering=1) as out:
    last = time.monotonic()
    while not stopping:
        time.sleep(PERIOD)
        t = time.monotonic()
        late = t - last - PERIOD
        if late > RECORDED:
            out.write(f"{t:.6f} {late:.6f}\n")
        last = t
