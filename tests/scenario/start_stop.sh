#!/usr/bin/env bash
# The simulated unit (the default instrument, as the README starts it) starts in an empty scratch folder (its
# working directory, HOME and TMPDIR), prints its start-up lines, keeps its log files in its data directory,
# writes nothing outside it, and ends on SIGINT with exit code 0, its orderly stop's line the last: once while it
# searches for its boards (the stop comes before the search's end), once after the whole start-up with the boards
# found and the main loop running.
source "$(dirname "$0")/unit.bash"

start_unit
wait_for_line "Hi from TimeProc pid = $pid"
wait_for_line "OpenEventsLogHandle: opened"
wait_for_line "OpenBusLogFile: opened"
wait_for_line "Sleep 20 sec..."
stop_unit
stopped_during_search "$out"
# The orderly stop's line is the last: the program's exit prints nothing after it.
[ "$(tail -n1 "$out" | cut -c1-11)" = "Stopped at " ] || fail "lines after the orderly stop:"
for f in Action.log Bus.log; do
    [ -f "$data/mnt/mmc/Logs/$f" ] && [ ! -s "$data/mnt/mmc/Logs/$f" ] || fail "$f missing or not empty:"
done

start_unit
wait_for_line "CountIntDev = 5"
wait_for_line "RUN: RemoveElements() "
stop_unit
[ "$(tail -n1 "$out" | cut -c1-11)" = "Stopped at " ] || fail "lines after the orderly stop:"
for dir in home work tmp; do
    [ -z "$(ls -A "$scratch/$dir")" ] || fail "wrote outside its data directory, into $dir/: $(ls -A "$scratch/$dir")"
done
[ "$(ls -A "$scratch" | sort | tr '\n' ' ')" = "data home out tmp work " ] || fail "wrote beside its data directory:"
echo "start and stop: passed"
