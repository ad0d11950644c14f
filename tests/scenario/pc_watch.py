"""A PC that watches the unit: connects over TCP on 127.0.0.1, takes the upload up to its end marker, then
prints each change of the first channel's stage ("stage N" with the seconds since the upload), flushed at once,
until it has seen the analysis and the stage after it, or the time runs out. Frames are cut and checked as the
link's format says (check sequence, escapes, entries); nothing of the unit is shared."""
import socket
import sys
import time

START, END, ESCAPE, FLIP = 0xC0, 0xC1, 0x7D, 0x20
ANALYSIS = 9


def fcs16(body):
    fcs = 0xFFFF
    for byte in body:
        fcs ^= byte
        for _ in range(8):
            fcs = (fcs >> 1) ^ 0x8408 if fcs & 1 else fcs >> 1
    return fcs ^ 0xFFFF


class Frames:
    """Cuts the stream into bodies of frames whose check sequence holds; anything else is counted and dropped."""

    def __init__(self):
        self.current, self.inside, self.escape, self.bad = bytearray(), False, False, 0

    def feed(self, data):
        bodies = []
        for byte in data:
            if byte == START:
                self.bad += self.inside
                self.current, self.inside, self.escape = bytearray(), True, False
            elif not self.inside:
                continue
            elif self.escape:
                self.escape = False
                if byte ^ FLIP not in (START, END, ESCAPE):
                    self.bad, self.inside = self.bad + 1, False
                    continue
                self.current.append(byte ^ FLIP)
            elif byte == ESCAPE:
                self.escape = True
            elif byte == END:
                self.inside = False
                body, check = self.current[:-2], self.current[-2:]
                if len(self.current) < 2 or fcs16(body) != check[0] | check[1] << 8:
                    self.bad += 1
                    continue
                bodies.append(bytes(body))
            else:
                self.current.append(byte)
        return bodies


def entries(body):
    """(device, number, parameter, values) of every entry."""
    text, i, out = body.decode("latin-1"), 0, []

    def span(test):
        nonlocal i
        start = i
        while i < len(text) and test(text[i]):
            i += 1
        return text[start:i]

    while i < len(text):
        device = span(lambda c: not c.isdigit())
        number = int(span(str.isdigit))
        param = span(lambda c: not c.isdigit())
        count = int(span(str.isdigit))
        kind = text[i]
        i += 1
        if kind == "b":
            values, i = [text[i:i + count]], i + count
        elif kind == "F":
            values, i = [text[i + 4 * k:i + 4 * k + 4] for k in range(count)], i + 4 * count
        else:
            values = []
            for _ in range(max(count, 1)):
                tab = text.index("\t", i)
                values.append(text[i:tab])
                i = tab + 1
            values = values[:count]
        out.append((device, number, param, values))
    return out


def main():
    port, limit = int(sys.argv[1]), float(sys.argv[2])
    deadline = time.monotonic() + limit
    while True:
        try:
            pc = socket.create_connection(("127.0.0.1", port), timeout=5)
            break
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                print("no connection")
                return 1
            time.sleep(0.2)
    frames, uploaded, stage, analysed, begin = Frames(), False, None, False, time.monotonic()
    while time.monotonic() < deadline:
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
                    print("upload received", flush=True)
                elif uploaded and (device, number, param) == ("H", 1, "Stage") and values and values[0] != stage:
                    stage = values[0]
                    print(f"stage {stage} at {time.monotonic() - begin:.1f} s", flush=True)
                    if int(stage) == ANALYSIS:
                        analysed = True
                    elif analysed:
                        print(f"damaged frames {frames.bad}", flush=True)
                        return 0 if frames.bad == 0 else 1
    print("time ran out")
    return 1


sys.exit(main())
