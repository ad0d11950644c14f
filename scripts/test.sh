#!/usr/bin/env bash
# Builds the unit with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test through CTest, runs
# each fuzzer for a short fixed time, then cross-builds the program for the instrument's armhf board.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
    python3 python3-crcmod g++-arm-linux-gnueabihf

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}

echo "== host build (clang, sanitizers)"
CC=clang CXX=clang++ cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DUNIT_SANITIZE=ON -DUNIT_FUZZ=ON -DUNIT_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"

echo "== tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300

echo "== fuzzers (${fuzz_seconds}s each)"
for fuzzer in build/test/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=${fuzzer##*/fuzz_}
    corpus=tests/fuzz/corpus/$name
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "-- $name"
    "$fuzzer" -seed=1 -max_total_time="$fuzz_seconds" -print_final_stats=1 "$work" 2>&1 | tail -n 3
    rm -rf "$work"
done

echo "== armhf cross build"
cmake -S . -B build/armhf -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNIT_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake >/dev/null
cmake --build build/armhf -j "$jobs" --target chromunit
file build/armhf/chromunit 2>/dev/null || ls -l build/armhf/chromunit
echo "== all passed"
