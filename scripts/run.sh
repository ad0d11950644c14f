#!/usr/bin/env bash
# Builds the unit for this PC and starts it on simulated hardware. Its data directory (SD card, USB stick,
# root folders) is build/sim/data. In a terminal it shows the front panel there (--panel); piped or in a
# script it runs with the console on standard output. Ctrl-C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake ninja-build g++
cmake -S . -B build/sim -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNIT_TESTS=OFF >/dev/null
cmake --build build/sim --target chromunit
panel=()
if [ -t 0 ] && [ -t 1 ]; then
    panel=(--panel)
fi
exec build/sim/chromunit --data-dir "$PWD/build/sim/data" "${panel[@]}" "$@"
