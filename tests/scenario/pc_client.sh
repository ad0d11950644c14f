#!/usr/bin/env bash
# The command-line test client as a user meets it, beside the unit on the real clock: "--help" prints only the
# usage and ends with 0, a wrong option is named in one line before the usage (2); started before the unit it
# says at once that it waits for a connection, its lines reaching a file one by one; once the unit listens it
# connects and takes the upload; a second client, queued while the first holds the unit's only slot, says it
# waits and keeps what it printed when interrupted; when the unit ends, the first says so and ends with 1.
# Last, against a unit's end of the link that runs an analysis at once (pc_fake_unit.py: no zones to heat), the
# client takes the analysis's end as the unit shows it (the last sub-stage shown as blowing for a second, then
# preparation) for the end it is, ending with 0 and stopping nothing.
source "$(dirname "$0")/unit.bash"
client=$(realpath "${2:?usage: pc_client.sh UNIT_PROGRAM CLIENT_PROGRAM}")
client_pid=""
second_pid=""
fake_pid=""
trap 'for p in "$pid" "$client_pid" "$second_pid" "$fake_pid"; do [ -n "$p" ] && kill -9 "$p" 2>/dev/null; done
      rm -rf "$scratch"' EXIT

"$client" --help >"$out" 2>"$scratch/err"
rc=$?
[ $rc -eq 0 ] || fail "--help ended with $rc:"
[ ! -s "$scratch/err" ] || fail "--help wrote to stderr: $(cat "$scratch/err")"
[ "$(head -c 7 "$out")" = "usage: " ] || fail "--help does not print the usage:"
"$client" --port 2010 --frobnicate >"$out" 2>&1
rc=$?
[ $rc -eq 2 ] || fail "a wrong option ended with $rc:"
[ "$(head -n1 "$out")" = "$client: unknown option: --frobnicate" ] || fail "the wrong option is not named first:"
[ "$(sed -n 2p "$out" | head -c 7)" = "usage: " ] || fail "no usage after the error line:"

# Waits until the file holds the text (the client writing it).
wait_for_file() {
    wait_until "line \"$2\" in $(basename "$1")" grep -qF -- "$2" "$1"
}
# What the clients and the fake unit printed, shown with the console when a run hangs.
also_show=("$scratch/first" "$scratch/second" "$scratch/fake" "$scratch/run")
touch "${also_show[@]}"

read -r tcp udp answer < <(free_link_ports)
"$client" --port "$tcp" --timeout "$hang_limit" >"$scratch/first" 2>&1 &
client_pid=$!
wait_for_file "$scratch/first" "no connection to 127.0.0.1:$tcp (Connection refused): trying again"

unit_options=(--link-ports "$tcp:$udp:$answer")
start_unit
wait_for_file "$scratch/first" "connected to 127.0.0.1:$tcp"
wait_for_file "$scratch/first" "upload received"

"$client" --port "$tcp" --timeout "$hang_limit" >"$scratch/second" 2>&1 &
second_pid=$!
wait_for_file "$scratch/second" "the unit sends nothing yet"
# Ended by a signal as by Ctrl-C (SIGTERM here: a script's background jobs ignore SIGINT), without a flush.
kill -TERM "$second_pid"
wait "$second_pid"
second_pid=""
grep -qF "connected to 127.0.0.1:$tcp" "$scratch/second" || fail "the interrupted client lost its lines: $(cat "$scratch/second")"

stop_unit
timeout "$hang_limit" tail -s 0.05 -f --pid="$client_pid" /dev/null
[ $? -ne 124 ] || hung "end of the client after the unit's"
wait "$client_pid"
rc=$?
client_pid=""
[ $rc -eq 1 ] || fail "the client ended with $rc after the unit ended: $(cat "$scratch/first")"
grep -qF "the unit closed the connection" "$scratch/first" || fail "the client does not say the unit ended: $(cat "$scratch/first")"
cat "$scratch/first"

PYTHONDONTWRITEBYTECODE=1 python3 "$(dirname "$0")/pc_fake_unit.py" "$hang_limit" >"$scratch/fake" 2>&1 &
fake_pid=$!
wait_until "port from the fake unit" test -s "$scratch/fake"
fake_port=$(head -n1 "$scratch/fake")
[[ $fake_port =~ ^[0-9]+$ ]] || fail "the fake unit did not listen: $(cat "$scratch/fake")"
"$client" --port "$fake_port" --timeout "$hang_limit" >"$scratch/run" 2>&1
rc=$?
wait "$fake_pid"
fake_rc=$?
fake_pid=""
cat "$scratch/run"
[ $rc -eq 0 ] || fail "the client ended with $rc at the analysis's end: $(cat "$scratch/run")"
grep -qF "analysis ended after" "$scratch/run" || fail "the client did not see the analysis end: $(cat "$scratch/run")"
[ $fake_rc -eq 0 ] || fail "the fake unit: $(cat "$scratch/fake")"
! grep -qF "pc sent H1 Stop~" "$scratch/fake" || fail "the client stopped an analysis that had ended: $(cat "$scratch/fake")"
echo "pc client: passed"
