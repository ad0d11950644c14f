"""The PC link's frames as a test PC reads them: check sequence, escapes, and the entries of a data frame; and
the wait for the unit's next bytes, which only the scenarios' hang limit ends."""
import socket
import time

START, END, ESCAPE, FLIP = 0xC0, 0xC1, 0x7D, 0x20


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
    """(device, number, parameter, values) of every entry: device letters, number, parameter, count, type,
    values."""
    text, i, out = body.decode("latin-1"), 0, []

    def span(test):
        nonlocal i
        start = i
        while i < len(text) and test(text[i]):
            i += 1
        return text[start:i]

    while i < len(text):
        device = span(lambda c: not c.isdigit())
        digits = span(str.isdigit)
        assert digits, body
        number = int(digits)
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


def receive(pc, deadline, waited_for):
    """The next bytes the unit sends on the socket `pc`. A wait that reaches `deadline` (time.monotonic()) ends
    the run as hung, naming what it waited for; a connection the unit closed ends it too."""
    while True:
        left = deadline - time.monotonic()
        assert left > 0, f"hung: {waited_for}"
        pc.settimeout(left)
        try:
            data = pc.recv(65536)
        except socket.timeout:
            continue
        assert data, "the unit closed the connection"
        return data
