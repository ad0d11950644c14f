#!/usr/bin/env bash
# Runs every fuzzer of a build for a while, side by side, one per core, within a total budget of wall time.
# Each starts from a copy of its seeds; what it finds and any crash file stay under the build's fuzz/ folder.
# A failing run prints its whole report.
# Usage: fuzz.sh BUILD_DIR BUDGET_SECONDS JOBS
set -euo pipefail
build=$1
budget=$2
jobs=$3
cd "$(dirname "$0")/.."

fuzzers=()
for f in "$build"/fuzz_*; do
    [ -x "$f" ] && fuzzers+=("$f")
done
[ ${#fuzzers[@]} -gt 0 ] || { echo "no fuzzers in $build"; exit 1; }
waves=$(( (${#fuzzers[@]} + jobs - 1) / jobs ))
seconds=$(( budget / waves ))
[ "$seconds" -ge 1 ] || seconds=1
echo "${#fuzzers[@]} fuzzers, $jobs at a time, ${seconds}s each"

run_one() {
    local fuzzer=$1 work=$build/fuzz/${1##*/fuzz_}
    rm -rf "$work"
    mkdir -p "$work/corpus"
    cp -r "tests/fuzz/corpus/${1##*/fuzz_}/." "$work/corpus/"
    # Every seed and nearly every input takes milliseconds, but a busy shared machine has held a healthy
    # fuzzer up on one input for 11 s: an input fails only after 20 s.
    "$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 && touch "$work/passed"
}

running=0
for f in "${fuzzers[@]}"; do
    if [ $running -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$f" &
    running=$((running + 1))
done
wait

# Reports after all have ended, so they do not interleave.
failed=0
for f in "${fuzzers[@]}"; do
    work=$build/fuzz/${f##*/fuzz_}
    if [ -e "$work/passed" ]; then
        echo "-- ${f##*/fuzz_}: $(grep -m1 -E '^Done [0-9]+ runs' "$work/log" || tail -n 1 "$work/log")"
    else
        echo "-- ${f##*/fuzz_} FAILED; its whole report ($work/log):"
        cat "$work/log"
        failed=1
    fi
done
exit $failed
