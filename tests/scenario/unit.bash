# The simulated unit's program run in a scratch folder (its working directory, HOME and TMPDIR), for the
# scenario scripts: source it with the program as $1; the options after --data-dir go in unit_options.
set -u
program=$(realpath "$1")
scratch=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/work" "$scratch/tmp" "$scratch/data"
data=$scratch/data
out=$scratch/out
unit_options=()
# The one limit of every wait on the real clock in the scenarios and their helpers (the PCs, the test client),
# in seconds: it only ends a run that hangs, and no verdict depends on it. It is far above what the slowest host
# needs for the longest of them (the warm zones' heating and a 30 s analysis, two or three minutes under a
# sanitizer on two cores shared with the other phases). The scenarios' CTest time-out is read from this line
# (CMakeLists.txt), so that a hung run ends here, saying where.
hang_limit=600
# Where the program's console goes (the panel scenarios': console.log in the data directory), shown when a
# run hangs; files a scenario adds to what is shown then (a PC's lines); the terminal, in a panel scenario.
console=$out
also_show=()
show_screen() { :; }

fail() {
    echo "$1"
    cat "$out"
    exit 1
}
# Ends a run whose wait reached the hang limit: the step it waited for, the files of also_show, the console
# and the screen.
hung() {
    local file
    echo "hung: no $1 within ${hang_limit}s"
    for file in "${also_show[@]}"; do
        echo "-- $(basename "$file"):"
        cat "$file"
    done
    echo "-- the console:"
    cat "$console" 2>/dev/null
    show_screen
    exit 1
}
# Tries the command (the words after the step's name) until it succeeds; a run that hangs ends at the limit.
wait_until() {
    local step=$1 end=$((SECONDS + hang_limit))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || hung "$step"
        sleep 0.05
    done
}
# Waits until the program has printed the text: follows its output (ending with the program) and stops at
# the first match.
wait_for_line() {
    grep -qF -m1 -- "$1" < <(timeout "$hang_limit" tail -s 0.01 -n +1 -f --pid="$pid" "$out") && return
    grep -qF -- "$1" "$out" && return
    kill -0 "$pid" 2>/dev/null && hung "line \"$1\""
    fail "ended before \"$1\":"
}

# Three ports free on loopback, for --link-ports: TCP link, UDP discovery, UDP answer.
free_link_ports() {
    python3 - <<'PY'
import socket
held = [socket.socket(socket.AF_INET, kind) for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM, socket.SOCK_DGRAM)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))
PY
}

start_unit() {
    : >"$out"  # there before the program starts: a wait that follows it must not find it missing
    (cd "$scratch/work" && HOME=$scratch/home TMPDIR=$scratch/tmp exec "$program" --data-dir "$data" \
        "${unit_options[@]}") >"$out" 2>&1 &
    pid=$!
}
# Ctrl-C (or the signal named in $1): the unit ends in order, with exit code 0.
stop_unit() {
    local signal=${1:-INT}
    kill -"$signal" "$pid"
    # Returns as soon as the program has ended; 124 when it is still there at the limit.
    timeout "$hang_limit" tail -s 0.01 -f --pid="$pid" /dev/null
    [ $? -ne 124 ] || hung "end after SIG$signal"
    wait "$pid"
    rc=$?
    pid=""
    [ $rc -eq 0 ] || fail "exit code $rc:"
    grep -qaF "Stopped at " "$out" || fail "no orderly stop:"
    ! grep -qaE "pure virtual|terminate called" "$out" || fail "ended abnormally:"
}
# A stop while the unit searches for its boards came before the search's end: the orderly stop's line comes
# before anything the search's end prints. That the stop cuts the search's wait short is shown on the stepped
# clock, by the start-up's tests (tests/control/StartUpTest.cpp), where no host's speed decides it.
stopped_during_search() {  # the console's file
    local stopped
    [ "$1" = "$out" ] || cp "$1" "$out"
    stopped=$(grep -anm1 "^Stopped at " "$out" | cut -d: -f1)
    [ -n "$stopped" ] || fail "no orderly stop:"
    ! head -n "$stopped" "$out" | grep -qaF "CountIntDev = " || fail "the board search ended before the stop:"
}

# The simulated room at 148 degrees, just below the 150 that a flame detector's block must reach before its
# flame may be lit (the unit keeps that block no cooler): the zones of the warm method start a few degrees
# below their set points and are ready within about a minute instead of heating from 25 degrees for minutes.
warm_options=(--instrument default --ambient 0x200:148)
# Rewrites the method the unit laid on the new card (the factory one, the card's only method and so the first
# of its list) as "Warm" for that room: every block at 152 degrees, the column (heater 13) from 160 held 0.2 min
# at 60 degrees a minute to 165, held 0.2 min, which makes a 30 s analysis. The file is replaced whole, before
# the unit that loads it starts (lay_warm_card).
warm_method() {
    local file=$data/mnt/mmc/Methods/1
    awk '
        /^\[/ { section = $0; heater = "" }
        /^PhysicalNumberWithBoard=/ { heater = substr($0, 25) }
        section == "[METHOD]" && /^Name=/ { $0 = "Name=Warm" }
        section == "[THERMOSTAT]" && heater != 13 && /^IsoTherm0=/ { $0 = "IsoTherm0=152" }
        section == "[THERMOSTAT]" && heater == 13 {
            sub(/^IsoTherm0=.*/, "IsoTherm0=160"); sub(/^IsoTherm1=.*/, "IsoTherm1=0.2")
            sub(/^IsoTherm2=.*/, "IsoTherm2=60.0"); sub(/^IsoTherm3=.*/, "IsoTherm3=165")
            sub(/^IsoTherm4=.*/, "IsoTherm4=0.2")
        }
        { print }' "$file" >"$scratch/method" && mv "$scratch/method" "$file" || fail "no warm method laid:"
    grep -qx "IsoTherm3=165" "$file" || fail "the factory method has no column ramp to rewrite:"
}
# Lays the factory state on the new card with a first run of the unit, ended as soon as it is laid, then the
# warm method over the factory one: a unit keeps its methods (names and texts) from its start-up, as the
# instrument does, whose card nothing else writes, so the method is rewritten before the unit under test starts.
lay_warm_card() {
    local first_ports first
    first_ports=$(free_link_ports | tr ' ' ':')
    : >"$scratch/first"
    (cd "$scratch/work" && HOME=$scratch/home TMPDIR=$scratch/tmp exec "$program" --data-dir "$data" \
        --link-ports "$first_ports" "${warm_options[@]}") </dev/null >"$scratch/first" 2>&1 &
    first=$!
    local console=$scratch/first
    if ! grep -qF -m1 "Factory state laid down" < <(timeout "$hang_limit" tail -s 0.01 -n +1 -f --pid="$first" "$console"); then
        kill -0 "$first" 2>/dev/null && { kill -9 "$first"; hung "factory state laid down by the first run"; }
        cp "$console" "$out"
        fail "the first run laid no factory state:"
    fi
    kill -INT "$first"
    timeout "$hang_limit" tail -s 0.01 -f --pid="$first" /dev/null || { kill -9 "$first"; hung "end of the first run after SIGINT"; }
    wait "$first" 2>/dev/null
    rm -f "$data/console.log"
    warm_method
}
