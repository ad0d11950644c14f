#!/usr/bin/env bash
# The front panel drawn in the terminal ("--panel"), as a user meets it in an 80 x 24 terminal (a detached
# tmux session): the panel's frame appears, the console goes to console.log in the data directory, Ctrl-C
# ends the program in order within a second with exit code 0 and the terminal as it was, and a ":power"
# command line reaches the operator (the unit powers off, and the terminal is back too), and the keys typed
# there work the unit's menus: SETTING, down to "TimeFailWait=", 121 and ENTER show the value kept (120).
# Without a terminal "--panel" is refused.
source "$(dirname "$0")/unit.bash"

"$program" --data-dir "$data" --panel </dev/null >"$out" 2>&1
rc=$?
[ $rc -eq 2 ] || fail "--panel without a terminal ended with $rc:"
grep -qxF -- "--panel needs a terminal" "$out" || fail "--panel without a terminal is not refused:"

# Each run gets a tmux server of its own: a new server on the socket of one that is still shutting down
# can exit at once ("server exited unexpectedly").
runs=0
socket="panel-$$-$runs"
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
log=$data/console.log

# Runs the program with --panel in a fresh 80 x 24 terminal; its exit code lands in $scratch/rc, the
# terminal settings before and after in $scratch/stty.before and .after.
start_panel() {
    rm -f "$scratch/rc" "$scratch/stty.before" "$scratch/stty.after" "$log"
    tmux -L "$socket" kill-server 2>/dev/null
    runs=$((runs + 1))
    socket="panel-$$-$runs"
    tmux -L "$socket" new-session -d -x 80 -y 24 -c "$scratch/work" \
        "stty -g >'$scratch/stty.before'; HOME='$scratch/home' TMPDIR='$scratch/tmp' '$program' --data-dir '$data' --panel; \
         echo \$? >'$scratch/rc'; stty -g >'$scratch/stty.after'; sleep 600"
}
# Waits until console.log holds the text.
wait_for_log() {
    timeout "$limit" bash -c "until grep -qaF -- \"\$1\" '$log' 2>/dev/null; do sleep 0.05; done" _ "$1" ||
        { tmux -L "$socket" capture-pane -p > "$out"; fail "no line \"$1\" in console.log within ${limit}s; the screen:"; }
}
# Waits up to $1 seconds for the program's end; then checks its exit code and the terminal.
expect_end() {
    timeout "$1" bash -c "until [ -s '$scratch/stty.after' ]; do sleep 0.02; done" ||
        { tmux -L "$socket" capture-pane -p > "$out"; fail "still running ${1}s later; the screen:"; }
    [ "$(cat "$scratch/rc")" = 0 ] || fail "exit code $(cat "$scratch/rc"):"
    cmp -s "$scratch/stty.before" "$scratch/stty.after" || fail "the terminal settings were not restored:"
    grep -qaF "Stopped at " "$log" || { cp "$log" "$out"; fail "no orderly stop:"; }
}

start_panel
wait_for_log "Sleep 20 sec..."
tmux -L "$socket" capture-pane -p > "$out"
grep -qF "┌────────────────────┐   Front panel (simulated)" "$out" || fail "no panel frame on the screen:"
grep -qF "Sleep 20 sec..." "$out" || fail "the console lines are not shown under the panel:"
tmux -L "$socket" send-keys C-c
expect_end 1

# Waits until the display's rows (the first lines of the screen) hold the text.
wait_for_display() {
    timeout "$limit" bash -c "until tmux -L '$socket' capture-pane -p | head -n 6 | grep -qF -- \"\$1\"; do sleep 0.05; done" _ "$1" ||
        { tmux -L "$socket" capture-pane -p > "$out"; fail "the display does not show \"$1\" within ${limit}s; the screen:"; }
}

start_panel
wait_for_log "CKeyBoard: KeyBoardProc created)))"
# The root menu with its cursor mark.
wait_for_display "◄"
tmux -L "$socket" send-keys e
wait_for_log "prKey = KB_KEY_SETTING"
tmux -L "$socket" send-keys Down
wait_for_log "prKey = KB_KEY_DOWN"
tmux -L "$socket" send-keys 1 2 1 Enter
wait_for_log "prKey = KB_KEY_ENTER"
wait_for_display " 120"
tmux -L "$socket" send-keys C-c
expect_end 1

start_panel
wait_for_log "RUN: RemoveElements() "
tmux -L "$socket" send-keys ":power" Enter
wait_for_log "PowerButtonProcessing: FINISHED"
expect_end 10
for dir in home work tmp; do
    [ -z "$(ls -A "$scratch/$dir")" ] || fail "wrote outside its data directory, into $dir/: $(ls -A "$scratch/$dir")"
done
echo "panel: passed"
