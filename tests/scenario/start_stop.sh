#!/usr/bin/env bash
# The simulated unit (the default instrument, as the README starts it) starts in an empty scratch folder (its
# working directory, HOME and TMPDIR), prints its start-up lines, keeps its log files in its data directory,
# writes nothing outside it, and ends on SIGINT with exit code 0 within a second: once while it searches for
# its boards (a 20 s wait), once after the whole start-up with the boards found and the main loop running.
set -u
program=$(realpath "$1")
scratch=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/work" "$scratch/tmp" "$scratch/data"
data=$scratch/data
out=$scratch/out
limit=60  # seconds; generous, for sanitizer builds on a loaded machine

fail() {
    echo "$1"
    cat "$out"
    exit 1
}
# Waits until the program has printed the text: follows its output (ending with the program) and stops at
# the first match.
wait_for_line() {
    grep -qF -m1 -- "$1" < <(timeout "$limit" tail -s 0.01 -n +1 -f --pid="$pid" "$out") && return
    grep -qF -- "$1" "$out" && return
    kill -0 "$pid" 2>/dev/null && fail "no line \"$1\" within ${limit}s:"
    fail "ended before \"$1\":"
}

start_unit() {
    (cd "$scratch/work" && HOME=$scratch/home TMPDIR=$scratch/tmp exec "$program" --data-dir "$data") >"$out" 2>&1 &
    pid=$!
}
# Ctrl-C: the unit ends in order, with exit code 0, within a second.
stop_unit() {
    kill -INT "$pid"
    # Returns as soon as the program has ended; 124 when it is still there after a second.
    timeout 1 tail -s 0.01 -f --pid="$pid" /dev/null
    [ $? -ne 124 ] || fail "still running a second after SIGINT:"
    wait "$pid"
    rc=$?
    pid=""
    [ $rc -eq 0 ] || fail "exit code $rc:"
    grep -qaF "Stopped at " "$out" || fail "no orderly stop:"
    ! grep -qaE "pure virtual|terminate called" "$out" || fail "ended abnormally:"
}

start_unit
wait_for_line "Hi from TimeProc pid = $pid"
wait_for_line "OpenEventsLogHandle: opened"
wait_for_line "OpenBusLogFile: opened"
wait_for_line "Sleep 20 sec..."
stop_unit
grep -qaF "CountIntDev = " "$out" && fail "the search was not cut short:"
for f in Action.log Bus.log; do
    [ -f "$data/mnt/mmc/Logs/$f" ] && [ ! -s "$data/mnt/mmc/Logs/$f" ] || fail "$f missing or not empty:"
done

start_unit
wait_for_line "CountIntDev = 5"
wait_for_line "RUN: RemoveElements() "
stop_unit
for dir in home work tmp; do
    [ -z "$(ls -A "$scratch/$dir")" ] || fail "wrote outside its data directory, into $dir/: $(ls -A "$scratch/$dir")"
done
[ "$(ls -A "$scratch" | sort | tr '\n' ' ')" = "data home out tmp work " ] || fail "wrote beside its data directory:"
echo "start and stop: passed"
