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
limit=60  # seconds; generous, for sanitizer builds on a loaded machine
unit_options=()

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
# Seconds a stopped unit may take to end: far more than a loaded machine needs under a sanitizer to join its
# threads, and half the 20 s of its longest wait (the board search), so a stop that waits one out still fails.
stop_limit=10

# Ctrl-C (or the signal named in $1): the unit ends in order, with exit code 0, within $stop_limit seconds.
stop_unit() {
    local signal=${1:-INT}
    kill -"$signal" "$pid"
    # Returns as soon as the program has ended; 124 when it is still there at the limit.
    timeout "$stop_limit" tail -s 0.01 -f --pid="$pid" /dev/null
    [ $? -ne 124 ] || fail "still running ${stop_limit}s after SIG$signal:"
    wait "$pid"
    rc=$?
    pid=""
    [ $rc -eq 0 ] || fail "exit code $rc:"
    grep -qaF "Stopped at " "$out" || fail "no orderly stop:"
    ! grep -qaE "pure virtual|terminate called" "$out" || fail "ended abnormally:"
}
# A stop while the unit searches for its boards (its 20 s wait) did not wait the search out: the orderly
# stop's line comes before anything the search's end prints. The order, not the time the stop took, shows it.
stopped_during_search() {  # the console's file
    local stopped
    [ "$1" = "$out" ] || cp "$1" "$out"
    stopped=$(grep -anm1 "^Stopped at " "$out" | cut -d: -f1)
    [ -n "$stopped" ] || fail "no orderly stop:"
    ! head -n "$stopped" "$out" | grep -qaF "CountIntDev = " || fail "the stop waited for the board search's end:"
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
    grep -qF -m1 "Factory state laid down" < <(timeout "$limit" tail -s 0.01 -n +1 -f --pid="$first" "$scratch/first") ||
        { kill -9 "$first" 2>/dev/null; cp "$scratch/first" "$out"; fail "the first run laid no factory state:"; }
    kill -INT "$first"
    timeout "$stop_limit" tail -s 0.01 -f --pid="$first" /dev/null || kill -9 "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    rm -f "$data/console.log"
    warm_method
}
