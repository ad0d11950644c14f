"""A unit's end of the link for one analysis, as a PC meets it: listens on 127.0.0.1 (its port printed first),
sends the upload of one channel (H1, a list of one method, its end marker N0 CF), shows the channel waiting for
the start, and once the PC sends "Start~" runs the analysis the way the unit shows it: analysis (9), then for a
second the last sub-stage, shown as blowing (6), then preparation (1). It prints every entry the PC sends after
that start ("pc sent H1 Stop~ ...") and ends when the PC closes the connection. Each of its waits (for the PC, for
what it sends) ends at the seconds given, the scenarios' hang limit, which only ends a hung run."""
import socket
import sys
import time

from pc_frames import END, ESCAPE, FLIP, START, Frames, entries, fcs16


def frame(text):
    body = text.encode("latin-1")
    check = fcs16(body)
    out = bytearray([START])
    for byte in body + bytes([check & 0xFF, check >> 8]):
        out += bytes([ESCAPE, byte ^ FLIP]) if byte in (START, END, ESCAPE) else bytes([byte])
    out.append(END)
    return bytes(out)


def stage(pc, number):
    pc.sendall(frame(f"H1Stage1i{number}\t"))


def main():
    limit = float(sys.argv[1])
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    server.settimeout(limit)
    try:
        pc, _ = server.accept()
    except socket.timeout:
        print(f"no PC within {limit:g} s", flush=True)
        return 1
    pc.settimeout(limit)
    pc.sendall(frame("H1Stage1i1\tN1LM#1sFactory\tN0CF1i1\t"))
    stage(pc, 2)
    frames, started = Frames(), False
    while True:
        try:
            data = pc.recv(65536)
        except socket.timeout:
            print(f"the PC still holds the connection after {limit:g} s", flush=True)
            return 1
        if not data:
            return 0
        for device, number, param, values in (e for body in frames.feed(data) for e in entries(body)):
            if started:
                print(f"pc sent {device}{number} {param} {' '.join(values)}", flush=True)
            elif (device, param) == ("H", "Start~"):
                started = True
                # Paced as the unit shows them; the PC reads the order, so the pauses decide nothing.
                for shown, seconds in ((9, 2), (6, 1), (1, 0)):
                    stage(pc, shown)
                    time.sleep(seconds)


sys.exit(main())
