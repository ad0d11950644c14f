#!/usr/bin/env bash
# The simulated unit with its usual accessories: the liquid sampler on port 0 and the hydrogen sensor on port 3
# announce themselves and are detected, and the unit still ends on Ctrl-C in order. A wrong
# --accessory value ends the program with its usage before anything starts.
source "$(dirname "$0")/unit.bash"

read -r tcp udp answer < <(free_link_ports)
unit_options=(--link-ports "$tcp:$udp:$answer" --accessories)
start_unit
wait_for_line "DETECT ALS ttyNum = 0 type 0"
wait_for_line "DETECT EXT_DEV_CODE_HYDRO_SENSOR 3"
stop_unit

"$program" --data-dir "$data/wrong" --accessory 9=HS >"$out" 2>&1
rc=$?
[ $rc -eq 2 ] || fail "a wrong --accessory ended with $rc:"
[ "$(head -n1 "$out")" = "$program: --accessory: bad value: 9=HS" ] || fail "the wrong value is not named first:"
grep -qF -- "--accessory PORT=KIND" "$out" || fail "no usage after the wrong value:"
echo "accessories: passed"
