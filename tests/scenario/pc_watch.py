"""A PC that watches the unit: connects over TCP on 127.0.0.1, takes the upload up to its end marker, then
prints each change of the first channel's stage ("stage N" with the seconds since the upload), flushed at once,
until it has seen the analysis and the stage after it. Each of its waits (for the connection, the upload, the
next change of stage) ends only at the limit given, the scenarios' hang limit. Frames are cut and checked by
the test PC's frame reader (pc_frames.py); nothing of the unit is shared."""
import socket
import sys
import time

from pc_frames import Frames, entries

ANALYSIS = 9


def main():
    port, limit = int(sys.argv[1]), float(sys.argv[2])
    deadline = time.monotonic() + limit
    while True:
        try:
            pc = socket.create_connection(("127.0.0.1", port), timeout=limit)
            break
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                print(f"hung: no connection within {limit:g} s")
                return 1
            time.sleep(0.2)
    frames, uploaded, stage, analysed, begin = Frames(), False, None, False, time.monotonic()
    deadline = time.monotonic() + limit
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            waited = f"change from stage {stage}" if uploaded else "upload"
            print(f"hung: no {waited} within {limit:g} s", flush=True)
            return 1
        pc.settimeout(left)
        try:
            data = pc.recv(65536)
        except socket.timeout:
            continue
        if not data:
            print("the unit closed the connection")
            return 1
        for body in frames.feed(data):
            for device, number, param, values in entries(body):
                if (device, param) == ("N", "CF") and not uploaded:
                    uploaded, begin = True, time.monotonic()
                    deadline = begin + limit
                    print("upload received", flush=True)
                elif uploaded and (device, number, param) == ("H", 1, "Stage") and values and values[0] != stage:
                    stage = values[0]
                    deadline = time.monotonic() + limit
                    print(f"stage {stage} at {time.monotonic() - begin:.1f} s", flush=True)
                    if int(stage) == ANALYSIS:
                        analysed = True
                    elif analysed:
                        print(f"damaged frames {frames.bad}", flush=True)
                        return 0 if frames.bad == 0 else 1


sys.exit(main())
