#!/usr/bin/env bash
# The project's test command. Phases, each timed:
#   layers   no include reaches up the layers of src/
#   alone    every source of the unit and of the README's programs compiled on its own, as the README's first
#            command and a user's plain build compile it (the builds below batch their sources, which hides a
#            missing include): started here at the lowest priority, so it takes what the other phases leave of
#            the processor, and waited for in `alone-runs`
#   bench    g++ Release benchmarks, run once briefly; the load program's runs start here and go on beside the
#            phases after it (they wait on the real clock most of their time), their lines printed at the end
#   tsan     clang with ThreadSanitizer: the tests of the threads, the clock, the platform and the main
#            routine; the scenarios labelled scenario_tsan and the load program, briefly, flooded, start here
#            and go on beside the next phases
#   asan     clang Debug with AddressSanitizer, UndefinedBehaviorSanitizer, checked standard containers and
#            fuzzer coverage: every test, each fuzzer's seeds, the scenarios labelled scenario_asan
#   armhf    g++ Release for the instrument's 32-bit ARM board: every test under qemu-arm, the whole unit's
#            tests in shards side by side, started here and run beside the fuzzers
#   fuzz     the fuzzers side by side, one per core, within FUZZ_SECONDS in all (default 120)
#   armhf-runs  what is left of the armhf tests
#   tsan-runs  what is left of the tsan phase's real-clock runs
#   loads    what is left of the load program's runs
#   alone-runs  what is left of the sources compiled on their own
# Each configuration compiles the unit's sources once, into the libraries all its programs link, in unity batches
# (UNIT_UNITY_BATCH sources a compile), and builds only the programs its phases run. The clang builds keep line
# tables only (enough for the sanitizers' reports) and link with lld: full debug information and the default
# linker took a third of their build time. Every build runs each test program as one CTest test (the whole unit's
# in shards, its soak alone), not each test case in a process of its own: under a sanitizer or the emulator a
# process start took more time than most test cases.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libgmock-dev googletest libbenchmark-dev \
    python3 python3-crcmod g++-arm-linux-gnueabihf qemu-user tmux lrzsz socat lld

jobs=$(nproc)
# Sources per compile: the shared headers are parsed once a batch, and there are still enough batches for 8 cores.
unity=-DUNIT_UNITY_BATCH=16
fuzz_budget=${FUZZ_SECONDS:-120}
# The folders whose tests run threads; "" would run every test under ThreadSanitizer.
tsan_tests="platform;model;control;ui"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

phase_times=()
phase_name=""
phase() {
    phase_end
    phase_name=$1
    phase_start=$SECONDS
    echo "== $1"
}
phase_end() {
    [ -n "$phase_name" ] || return 0
    phase_times+=("$(printf '%-9s %5ds' "$phase_name" $((SECONDS - phase_start)))")
    phase_name=""
}
report_times() {
    local rc=$?
    [ ${#load_pids[@]} -eq 0 ] || kill "${load_pids[@]}" 2>/dev/null || true
    phase_end
    echo "== phase times"
    printf '%s\n' "${phase_times[@]}"
    printf '%-9s %5ds\n' total "$SECONDS"
    if [ $rc -eq 0 ] && [ -n "$finished" ]; then
        echo "== all passed"
    else
        echo "== FAILED in the last phase above"
        [ $rc -ne 0 ] || rc=1
    fi
    exit $rc
}
finished=""
trap report_times EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

configure() {  # build dir, then cmake arguments
    local dir=$1
    shift
    # Warnings are errors here, unlike in a user's plain build.
    cmake -S . -B "$dir" -G Ninja --no-warn-unused-cli -DUNIT_WERROR=ON "$@" >/dev/null
}
run_tests() {  # build dir, then more ctest arguments
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 "$@"
}
# The load program and the scenarios wait on the real clock most of their time (the unit's start-up alone
# searches the bus for 20 s), so they run beside other work instead of holding its cores or test slots; each
# run's lines are printed when its group is waited for. Groups: "loads" (the Release load runs, waited for at
# the end), "phase" (what one phase starts and waits for before it ends).
load_pids=()
load_outs=()
load_groups=()
load_cmds=()
start_load() {  # group, output file, then the program and its arguments
    local group=$1 out=$2
    shift 2
    "$@" >"$out" 2>&1 &
    load_pids+=($!)
    load_outs+=("$out")
    load_groups+=("$group")
    load_cmds+=("$*")
}
# A run that fails says how it ended (its exit status, or the signal that killed it) after its lines.
wait_loads() {  # group
    local rc=0 i status
    for i in "${!load_pids[@]}"; do
        [ "${load_groups[$i]}" = "$1" ] || continue
        status=0
        wait "${load_pids[$i]}" || status=$?
        cat "${load_outs[$i]}"
        if [ $status -ne 0 ]; then
            rc=1
            if [ $status -gt 128 ]; then
                status="killed by SIG$(kill -l $((status - 128)))"
            else
                status="exit status $status"
            fi
            echo "== ${load_cmds[$i]}: $status ($(wc -l <"${load_outs[$i]}") lines above, from ${load_outs[$i]})"
        fi
        unset "load_pids[$i]" "load_outs[$i]" "load_groups[$i]" "load_cmds[$i]"
    done
    return $rc
}
# A phase's scenarios: each waits on the real clock, so all run at once, beside the phase's other tests. The
# test programs list their tests when a ctest first reads them: that is done once before, as two ctests doing it
# at the same time would write the lists together and run tests twice.
start_scenarios() {  # build dir, label, group
    ctest --test-dir "$1" -N >/dev/null
    start_load "$3" "$1/scenarios.txt" ctest --test-dir "$1" --output-on-failure -j 16 --timeout 300 -L "$2"
}
clang_fast=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

phase layers
bash scripts/check_layers.sh

phase alone
# g++ as scripts/run.sh configures it, syntax only (the parse, where a missing declaration shows): no code.
configure build/alone -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNIT_TESTS=OFF
start_load alone build/alone/alone.txt nice -n 19 python3 scripts/compile_alone.py build/alone "$jobs"

phase bench
configure build/bench "$unity" -DCMAKE_BUILD_TYPE=Release -DUNIT_TESTS=OFF -DUNIT_BENCH=ON
cmake --build build/bench -j "$jobs" --target bench_unit load_unit
build/bench/bench_unit --benchmark_min_time=0.01
# The load program, briefly, plain and flooded side by side: its figures are printed, and it fails only on what
# does not depend on speed. Beside them the serial PC stalls while the detectors' data are saved: its 40 s count
# from the first analysis (after the zones are ready), so a save pass (every 30 s) falls inside the run; its
# lock_hold_max_ms and bus_late_max_us tell whether a stalled line or the card holds up the model. They run beside
# the phases that follow, so their speed figures are a busy machine's.
start_load loads build/bench/load-plain.txt build/bench/load_unit 15
start_load loads build/bench/load-flood.txt build/bench/load_unit 15 --flood
start_load loads build/bench/load-stalled.txt build/bench/load_unit 40 --stalled-serial

phase tsan
# Built first so its real-clock runs (the scenarios, the load program) go on beside the asan and fuzz phases
# instead of after them: they wait on the clock most of their time.
CC=clang CXX=clang++ configure build/tsan "$unity" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" "${clang_fast[@]}" -DUNIT_SANITIZE=thread \
    -DUNIT_TESTS_PER_PROGRAM=ON -DUNIT_TEST_FOLDERS="$tsan_tests"
# Its tests, the unit's program for the scenarios, and the load program; not the Linux back end.
cmake --build build/tsan -j "$jobs" --target unit_tests chromunit load_unit
# The whole instrument's threads with three PCs, one of them flooding, briefly (start-up included, about 30 s).
start_load tsan build/tsan/load.txt build/tsan/load_unit 5 --flood
start_scenarios build/tsan scenario_tsan tsan
run_tests build/tsan -LE '^scenario_'

phase asan
# Also the only build of the Linux back end on the PC (the unit's program links it on the board).
CC=clang CXX=clang++ configure build/test "$unity" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    "${clang_fast[@]}" -DUNIT_SANITIZE=address -DUNIT_FUZZ=ON -DUNIT_TESTS_PER_PROGRAM=ON
cmake --build build/test -j "$jobs"
# Each scenario runs under one sanitizer (its label, set in CMakeLists.txt).
start_scenarios build/test scenario_asan phase
run_tests build/test -LE '^scenario_'
wait_loads phase

phase armhf
# -O1: it compiles much faster than -O3. The board's program is built too, by the board's compiler.
configure build/armhf "$unity" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake
cmake --build build/armhf -j "$jobs"
# Its tests wait on the emulator, the whole unit's soak alone for over a minute: they run beside the fuzzers.
ctest --test-dir build/armhf -N >/dev/null
start_load armhf build/armhf/tests.txt ctest --test-dir build/armhf --output-on-failure -j "$jobs" --timeout 900

phase fuzz
bash scripts/fuzz.sh build/test "$fuzz_budget" "$jobs"

phase armhf-runs
wait_loads armhf

phase tsan-runs
wait_loads tsan

phase loads
wait_loads loads

phase alone-runs
wait_loads alone
finished=yes
