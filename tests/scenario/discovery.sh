#!/usr/bin/env bash
# A PC finds the simulated unit: an empty datagram to the port standing for 2011 draws the info frame twice,
# from that port and from the port standing for 2012, with the serial number, the simulated eth0 settings and
# the version; the unit then ends on SIGTERM in order. The PC's side is a few lines of Python of its
# own, on loopback and free ports only; it waits for the answers up to the hang limit.
source "$(dirname "$0")/unit.bash"

read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer" --eth0-address 10.20.30.40 --eth0-netmask 255.255.0.0)
start_unit
wait_for_line "BroadCastThreadProc: HELLO pid = "
python3 - "$udp" "$answer" "$hang_limit" <<'PY' || fail "discovery failed:"
import socket, sys
udp, answer, limit = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
pc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
pc.bind(("127.0.0.1", 0))
pc.settimeout(limit)
pc.sendto(b"", ("127.0.0.1", udp))
ports = []
for _ in range(2):
    try:
        data, (host, port) = pc.recvfrom(65536)
    except socket.timeout:
        sys.exit(f"hung: no info frame ({len(ports)} of 2 came) within {limit:g}s")
    assert data[:1] == b"\xc0" and data[-1:] == b"\xc1", data
    for text in (b"SerialNumber=", b"IPAddr=", b"10.20.30.40\t255.255.0.0\t", b"Version", b"v 03.21.17.754"):
        assert text in data, (text, data)
    ports.append(port)
assert sorted(ports) == sorted([udp, answer]), (ports, udp, answer)
print("discovery: both answers")
PY
stop_unit TERM
echo "discovery: passed"
