#!/usr/bin/env bash
# A PC connects to the simulated unit over TCP: the unit sends the identification frame (version, build date,
# the client's address), the rest of the upload ending in the end marker, then stage frames; the unit then
# ends on SIGTERM in order. The PC's side is a few lines of Python (frame check, escapes and entries in
# pc_frames.py), on loopback and free ports only; each of its waits ends only at the hang limit.
source "$(dirname "$0")/unit.bash"

read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer")
start_unit
wait_for_line "ListenThreadProc: HELLO pid = "
PYTHONPATH="$(dirname "$0")" PYTHONDONTWRITEBYTECODE=1 python3 - "$tcp" "$hang_limit" <<'PY' || fail "TCP client failed:"
import socket, sys, time

from pc_frames import Frames, entries, receive


limit = float(sys.argv[2])
# The greeting comes just before the socket listens: a refused connection is tried again.
deadline = time.monotonic() + limit
while True:
    try:
        pc = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=limit)
        break
    except ConnectionRefusedError:
        assert time.monotonic() < deadline, f"hung: the unit did not listen within {limit:g}s"
        time.sleep(0.05)
frames = Frames()
seen = {}
stages = []
deadline = time.monotonic() + limit
while len(stages) < 3:
    data = receive(pc, deadline, f"{len(stages)} of 3 stage frames after the upload within {limit:g}s")
    for body in frames.feed(data):
        found = {(device, param): values for device, _, param, values in entries(body)}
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
