#!/usr/bin/env bash
# A PC connects to the simulated unit over TCP: the unit sends the identification frame (version, build date,
# the client's address), the rest of the upload ending in the end marker, then stage frames; the unit then
# ends on SIGTERM within a second. The PC's side is a few lines of Python of its own (frame check, escapes,
# entries), on loopback and free ports only.
source "$(dirname "$0")/unit.bash"

read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer")
start_unit
wait_for_line "ListenThreadProc: HELLO pid = "
python3 - "$tcp" <<'PY' || fail "TCP client failed:"
import socket, sys, time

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
    """(device, parameter, values) of every entry: device letters, number, parameter, count, type, values."""
    text, i, out = body.decode("latin-1"), 0, []

    def span(test):
        nonlocal i
        start = i
        while i < len(text) and test(text[i]):
            i += 1
        return text[start:i]

    while i < len(text):
        device = span(lambda c: not c.isdigit())
        assert span(str.isdigit), body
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
        out.append((device, param, values))
    return out


# The greeting comes just before the socket listens: a refused connection is tried again.
deadline = time.monotonic() + 30
while True:
    try:
        pc = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
        break
    except ConnectionRefusedError:
        assert time.monotonic() < deadline, "the unit never listened"
frames = Frames()
seen = {}
stages = []
deadline = time.monotonic() + 60
while len(stages) < 3 and time.monotonic() < deadline:
    data = pc.recv(65536)
    assert data, "the unit closed the connection"
    for body in frames.feed(data):
        found = {(device, param): values for device, param, values in entries(body)}
        for key in (("C", "Version"), ("C", "VersionDate"), ("C", "CurrIPA"), ("N", "CF")):
            if key in found:
                seen.setdefault(key, found[key])
        if ("H", "Stage") in found:
            assert ("H", "CST") in found, found
            if ("N", "CF") in seen:
                stages.append(body)
assert seen.get(("C", "Version")) == ["v 03.21.17.754"], seen
assert seen.get(("C", "VersionDate")) == ["07.02.2023 15:16:47"], seen
assert seen.get(("C", "CurrIPA")) == ["127.0.0.1"], seen
assert ("N", "CF") in seen, seen
assert len(stages) == 3, "fewer than three stage frames after the upload"
assert frames.bad == 0, f"{frames.bad} damaged frames"
print("tcp client: identification, upload and stage frames")
PY
stop_unit TERM
echo "tcp client: passed"
