#!/usr/bin/env bash
# The simulated unit starts, prints its start-up lines, keeps its log files in its data directory and ends
# within a second of SIGINT with exit code 0.
set -u
program=$1
data=$(mktemp -d)
out=$data.out
trap 'rm -rf "$data" "$out"' EXIT

"$program" --data-dir "$data" >"$out" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
    grep -q "Hi from TimeProc pid = $pid" "$out" && break
    sleep 0.05
done
grep -q "Hi from TimeProc pid = $pid" "$out" || { echo "no start-up lines:"; cat "$out"; kill -9 $pid; exit 1; }
sleep 1.2
kill -INT $pid
for _ in $(seq 1 20); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
done
if kill -0 $pid 2>/dev/null; then
    echo "still running one second after SIGINT"
    kill -9 $pid
    exit 1
fi
wait $pid
rc=$?
[ $rc -eq 0 ] || { echo "exit code $rc"; cat "$out"; exit 1; }
for line in "OpenEventsLogHandle: opened" "OpenBusLogFile: opened" "Stopped at 00:00:2"; do
    grep -q "$line" "$out" || { echo "missing line: $line"; cat "$out"; exit 1; }
done
for f in Action.log Bus.log; do
    [ -f "$data/mnt/mmc/Logs/$f" ] && [ ! -s "$data/mnt/mmc/Logs/$f" ] || { echo "$f missing or not empty"; exit 1; }
done
echo "start and stop: passed"
