#!/usr/bin/env bash
# An analysis as a lab runs one, on the real clock: the unit (the default instrument, in a warm room: see
# warm_options in unit.bash) starts on a new data directory and lays down its factory state, whose method the
# script rewrites for the warm room; the command-line test client connects over TCP, loads that method (the
# first of the list), runs it, starts the analysis when the channel is ready and sees it end by itself (the
# channel back in preparation, nothing stopped); then the power button powers the unit off and the program
# ends with exit code 0. The client's lines (the stages with their times and a few detector points) are printed.
source "$(dirname "$0")/unit.bash"
client=$(realpath "${2:?usage: analysis.sh UNIT_PROGRAM CLIENT_PROGRAM}")

read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer" "${warm_options[@]}")
# The operator's commands reach the unit on its standard input (a background job's is /dev/null unless given).
mkfifo "$scratch/operator"
exec 3<>"$scratch/operator"
: >"$out"
lay_warm_card
(cd "$scratch/work" && HOME=$scratch/home TMPDIR=$scratch/tmp exec "$program" --data-dir "$data" \
    "${unit_options[@]}") <&3 >"$out" 2>&1 &
pid=$!
wait_for_line "ListenThreadProc: HELLO pid = "
# The client's run (the warm zones' heating, the analysis) is one wait: it ends at the hang limit only when hung.
"$client" --port "$tcp" --timeout "$hang_limit" >"$scratch/client" 2>&1 || fail "the client failed: $(cat "$scratch/client")"
cat "$scratch/client"
grep -qF "stage 9 (analysis)" "$scratch/client" || fail "no analysis:"
grep -qF "analysis ended after" "$scratch/client" || fail "the analysis did not end by itself:"
! grep -qF "stop sent" "$scratch/client" || fail "the client stopped an analysis that ends by itself:"

# A second's press of the power button: a unit still hot (the warm room never lets it cool) goes to cooling
# first, and a new press switches it off at once, as an operator does who will not wait; the program then ends
# in order. Each press comes two seconds after the one before, so the unit sees the button let go between them;
# a press it took for the one before (a machine too busy to look) is simply made again, up to the hang limit:
# the pause paces the presses, the unit's line decides.
echo power >&3
wait_for_line "PowerButtonProcessing: FINISHED"
end=$((SECONDS + hang_limit))
until grep -qaF "PowerOff: SendPowerOff" "$out" || ! kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || hung "power-off after a new press of the power button"
    sleep 2
    echo power >&3
done
timeout "$hang_limit" tail -s 0.1 -f --pid="$pid" /dev/null
[ $? -ne 124 ] || hung "end after the power-off"
wait "$pid"
rc=$?
pid=""
[ $rc -eq 0 ] || fail "exit code $rc after the power-off:"
grep -qaF "power-off requested" "$out" || fail "no power-off:"
! grep -qaE "pure virtual|terminate called" "$out" || fail "ended abnormally:"
echo "analysis: passed"
