#!/usr/bin/env bash
# The factory method run from the front panel drawn in the terminal ("--panel", an 80 x 24 tmux session) while a
# PC watches over TCP: METHOD, down to the method list, ENTER on it and on the factory method loads and runs it;
# the start key (F5) prelaunches the waiting channel, starts the analysis once the channel is ready, and stops
# it. The PC sees the same stages as when it runs the method itself: preparation, waiting for the start,
# preparation, ready, analysis and back. Ctrl-C then ends the program in order with exit code 0.
source "$(dirname "$0")/unit.bash"
watcher=$(dirname "$(realpath "$0")")/pc_watch.py

read -r tcp udp answer < <(free_link_ports)
socket="panel-run-$$"
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
log=$data/console.log
stages=$scratch/stages
# The heating of a new card's unit on the real clock takes minutes.
heat_limit=420

# Runs the program with --panel in a fresh 80 x 24 terminal; its exit code lands in $scratch/rc.
start_panel() {
    tmux -L "$socket" new-session -d -x 80 -y 24 -c "$scratch/work" \
        "HOME='$scratch/home' TMPDIR='$scratch/tmp' '$program' --data-dir '$data' --link-ports '$tcp:$udp:$answer' --panel; \
         echo \$? >'$scratch/rc'; sleep 600"
}
# Ctrl-C: the program ends in order with exit code 0.
stop_panel() {
    tmux -L "$socket" send-keys C-c
    timeout 5 bash -c "until [ -s '$scratch/rc' ]; do sleep 0.05; done" || { screen; fail "still running after Ctrl-C:"; }
    [ "$(cat "$scratch/rc")" = 0 ] || fail "exit code $(cat "$scratch/rc"):"
    grep -qaF "Stopped at " "$log" || { cp "$log" "$out"; fail "no orderly stop:"; }
}

screen() { tmux -L "$socket" capture-pane -p > "$out"; }
# Waits until console.log holds the text.
wait_for_log() {
    timeout "${2:-$limit}" bash -c "until grep -qaF -- \"\$1\" '$log' 2>/dev/null; do sleep 0.05; done" _ "$1" ||
        { screen; fail "no line \"$1\" in console.log; the screen:"; }
}
# Waits until the display's rows (the first lines of the screen) hold the text.
wait_for_display() {
    timeout "$limit" bash -c "until tmux -L '$socket' capture-pane -p | head -n 6 | grep -qF -- \"\$1\"; do sleep 0.05; done" _ "$1" ||
        { screen; fail "the display does not show \"$1\"; the screen:"; }
}
# Waits until the watching PC has seen the stage.
wait_for_stage() {
    timeout "${2:-$limit}" bash -c "until grep -qxE -- 'stage $1 at .*' '$stages'; do sleep 0.1; done" ||
        { cp "$stages" "$out"; fail "the PC never saw stage $1; what it saw:"; }
}
# The start key pressed and let go: the signals board is read often enough to see it held for half a second.
press_start() {
    tmux -L "$socket" send-keys F5
    sleep 0.5
    tmux -L "$socket" send-keys F5
}

start_panel
wait_for_log "Factory state laid down"
wait_for_log "CKeyBoard: KeyBoardProc created)))"
wait_for_log "ListenThreadProc: HELLO pid = "
PYTHONDONTWRITEBYTECODE=1 python3 "$watcher" "$tcp" $((heat_limit + 120)) > "$stages" 2>&1 &
watching=$!
timeout "$limit" bash -c "until grep -qxF 'upload received' '$stages'; do sleep 0.1; done" ||
    { cp "$stages" "$out"; fail "the PC took no upload:"; }

# METHOD, two down to the method list, open it, and ENTER on its first method, the factory one.
tmux -L "$socket" send-keys m
wait_for_log "prKey = KB_KEY_METHOD"
tmux -L "$socket" send-keys Down Down Enter
wait_for_display "Factory"
tmux -L "$socket" send-keys Enter
wait_for_log "RunCommand: TYPE_NULL_LOAD_METHOD"
wait_for_stage 1
wait_for_stage 2 "$heat_limit"
press_start
wait_for_stage 4 "$heat_limit"
press_start
wait_for_stage 9
sleep 3
press_start
wait "$watching" || { cp "$stages" "$out"; fail "the PC did not see the analysis end:"; }
cat "$stages"
seen=$(sed -n 's/^stage \([0-9]*\) at .*/\1/p' "$stages" | tr '\n' ' ')
# The first stage frame may still show the channel off, before the load.
[ "${seen#0 }" = "1 2 1 4 9 1 " ] || { cp "$stages" "$out"; fail "the PC saw the stages $seen:"; }

stop_panel
echo "panel run: passed"
