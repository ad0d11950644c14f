#!/usr/bin/env bash
# A method run from the front panel drawn in the terminal ("--panel", an 80 x 24 tmux session) while a PC
# watches over TCP, in a warm room (warm_options and warm_method in unit.bash): the factory method rewritten for
# it, the only one on the card; METHOD, down to the method list, ENTER on it and on the method loads and runs it;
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
# The warm zones are ready within about a minute; the limit only ends a hung run, even under a sanitizer.
heat_limit=300

# Runs the program with --panel in a fresh 80 x 24 terminal; its exit code lands in $scratch/rc.
start_panel() {
    tmux -L "$socket" new-session -d -x 80 -y 24 -c "$scratch/work" \
        "HOME='$scratch/home' TMPDIR='$scratch/tmp' '$program' --data-dir '$data' --link-ports '$tcp:$udp:$answer' ${warm_options[*]} --panel; \
         echo \$? >'$scratch/rc'; sleep 600"
}
# Ctrl-C: the program ends in order with exit code 0.
stop_panel() {
    tmux -L "$socket" send-keys C-c
    timeout "$stop_limit" bash -c "until [ -s '$scratch/rc' ]; do sleep 0.05; done" || { screen; fail "still running after Ctrl-C:"; }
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
# The start key pressed and let go once the unit has seen it held (its keyboard pass reads the signals board
# every 100 ms, later on a busy machine).
press_start() {
    local before
    before=$(grep -acF "Pressing Start 1 Panel" "$log")
    tmux -L "$socket" send-keys F5
    timeout "$limit" bash -c "until [ \$(grep -acF 'Pressing Start 1 Panel' '$log') -gt $before ]; do sleep 0.05; done" ||
        { screen; fail "the unit did not see the start key; the screen:"; }
    tmux -L "$socket" send-keys F5
}

lay_warm_card
start_panel
wait_for_log "CKeyBoard: KeyBoardProc created)))"
wait_for_log "ListenThreadProc: HELLO pid = "
PYTHONDONTWRITEBYTECODE=1 python3 "$watcher" "$tcp" $((heat_limit + 120)) > "$stages" 2>&1 &
watching=$!
timeout "$limit" bash -c "until grep -qxF 'upload received' '$stages'; do sleep 0.1; done" ||
    { cp "$stages" "$out"; fail "the PC took no upload:"; }

# METHOD, two down to the method list, open it, and ENTER on its first method, the warm one.
tmux -L "$socket" send-keys m
wait_for_log "prKey = KB_KEY_METHOD"
tmux -L "$socket" send-keys Down Down Enter
wait_for_display "Warm"
tmux -L "$socket" send-keys Enter
wait_for_log "RunCommand: TYPE_NULL_LOAD_METHOD"
wait_for_stage 1
wait_for_stage 2 "$heat_limit"
press_start
wait_for_stage 4 "$heat_limit"
press_start
wait_for_stage 9
# The key that started the analysis holds further presses off for ten keyboard passes (a second).
sleep 3
press_start
wait "$watching" || { cp "$stages" "$out"; fail "the PC did not see the analysis end:"; }
cat "$stages"
seen=$(sed -n 's/^stage \([0-9]*\) at .*/\1/p' "$stages" | tr '\n' ' ')
# The first stage frame may still show the channel off, before the load.
[ "${seen#0 }" = "1 2 1 4 9 1 " ] || { cp "$stages" "$out"; fail "the PC saw the stages $seen:"; }

stop_panel
echo "panel run: passed"
