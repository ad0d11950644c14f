#!/usr/bin/env bash
# The host program as a user first meets it: "--help" prints only the usage and ends with 0; a wrong option is
# named in one line before the usage, ending with 2; neither prints anything at the program's exit. Started on
# a fresh data directory it lays out the card's folders and the shipped language file and says nothing about
# folders it cannot open, its console carries no NUL byte, and a PC that follows the discovery answer (the
# address it advertises, the TCP port) gets a connection; a second program on its data directory is refused in
# one line. The README's example of --peak starts it as written.
source "$(dirname "$0")/unit.bash"

"$program" --help >"$out" 2>"$scratch/err"
rc=$?
[ $rc -eq 0 ] || fail "--help ended with $rc:"
[ ! -s "$scratch/err" ] || fail "--help wrote to stderr: $(cat "$scratch/err")"
[ "$(head -n1 "$out")" = "usage: $program --data-dir DIR" ] || fail "--help does not start with the usage:"
# The usage's lines begin with "usage:" or two spaces; nothing else comes, not even at the program's exit.
! grep -qv '^usage: \|^  ' "$out" || fail "--help printed more than the usage:"

"$program" --data-dir "$data" --frobnicate >"$out" 2>&1
rc=$?
[ $rc -eq 2 ] || fail "a wrong option ended with $rc:"
[ "$(head -n1 "$out")" = "$program: unknown option: --frobnicate" ] || fail "the wrong option is not named first:"
[ "$(sed -n 2p "$out")" = "usage: $program --data-dir DIR" ] || fail "no usage after the error line:"
! sed 1d "$out" | grep -qv '^usage: \|^  ' || fail "more than the error line and the usage:"
[ -z "$(ls -A "$data")" ] || fail "a wrong option laid out the data directory:"

read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer")
start_unit
wait_for_line "CountIntDev = 5"
wait_for_line "RUN: RemoveElements() "
python3 - "$tcp" "$udp" "$hang_limit" <<'PY' || fail "the advertised address does not reach the unit:"
import re, socket, sys
tcp, udp, limit = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
pc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
pc.bind(("127.0.0.1", 0))
pc.settimeout(limit)
pc.sendto(b"", ("127.0.0.1", udp))
try:
    data, _ = pc.recvfrom(65536)
except socket.timeout:
    sys.exit(f"hung: no info frame within {limit:g}s")
found = re.search(rb"IPAddr=[0-9]+s([0-9.]+)\t", data)  # count and type before the values
assert found, data
advertised = found.group(1).decode()
try:
    link = socket.create_connection((advertised, tcp), timeout=limit)
    assert link.recv(1), "no identification frame"
except socket.timeout:
    sys.exit(f"hung: no connection or identification frame from {advertised} within {limit:g}s")
print("advertised", advertised, "answers")
PY
# A second unit on the same data directory (its ports taken too) is refused at once, in one line.
"$program" --data-dir "$data" "${unit_options[@]}" >"$scratch/second" 2>&1 </dev/null
rc=$?
[ $rc -eq 2 ] || fail "a second unit on the data directory ended with $rc: $(cat "$scratch/second")"
[ "$(cat "$scratch/second")" = "The data directory $data is in use: another unit runs on it" ] ||
    fail "a second unit on the data directory said: $(cat "$scratch/second")"
stop_unit
for folder in Methods Data Logs Scheme CONFIGS; do
    [ -d "$data/mnt/mmc/$folder" ] || fail "no folder mnt/mmc/$folder in a fresh data directory:"
done
cmp -s "$data/root/Langs/rus.ini" "$(dirname "$0")/../../data/Langs/rus.ini" || fail "no shipped language file in the data directory:"
! grep -qaF "Ошибка при открытии каталога" "$out" || fail "a folder could not be opened:"
[ "$(tr -d '\000' <"$out" | wc -c)" -eq "$(wc -c <"$out")" ] || fail "NUL bytes on the console:"
[ -z "$(tail -c1 "$out")" ] || fail "the last console line has no line end:"

# The README's example of simulated peaks starts the unit as written (on ports of its own here).
example=$(grep -m1 -o '^ *bash scripts/run.sh --peak .*' "$(dirname "$0")/../../README.md")
[ -n "$example" ] || fail "no example of --peak in the README:"
read -r -a example_args <<<"${example#*scripts/run.sh }"
rm -rf "${data:?}"/*
read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer" "${example_args[@]}")
start_unit
wait_for_line "Sleep 20 sec..."
stop_unit
stopped_during_search "$out"
echo "host program: passed"
