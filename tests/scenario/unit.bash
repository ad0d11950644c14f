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
    (cd "$scratch/work" && HOME=$scratch/home TMPDIR=$scratch/tmp exec "$program" --data-dir "$data" \
        "${unit_options[@]}") >"$out" 2>&1 &
    pid=$!
}
# Ctrl-C (or the signal named in $1): the unit ends in order, with exit code 0, within a second.
stop_unit() {
    local signal=${1:-INT}
    kill -"$signal" "$pid"
    # Returns as soon as the program has ended; 124 when it is still there after a second.
    timeout 1 tail -s 0.01 -f --pid="$pid" /dev/null
    [ $? -ne 124 ] || fail "still running a second after SIG$signal:"
    wait "$pid"
    rc=$?
    pid=""
    [ $rc -eq 0 ] || fail "exit code $rc:"
    grep -qaF "Stopped at " "$out" || fail "no orderly stop:"
    ! grep -qaE "pure virtual|terminate called" "$out" || fail "ended abnormally:"
}

