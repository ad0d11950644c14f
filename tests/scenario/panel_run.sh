#!/usr/bin/env bash
# A method run from the front panel drawn in the terminal ("--panel", an 80 x 24 tmux session) while a PC
# watches over TCP, in a warm room (warm_options and warm_method in unit.bash): the factory method rewritten for
# it, the only one on the card; METHOD, down to the method list, ENTER on it and on the method loads and runs it;
# the start key (F5) prelaunches the waiting channel, starts the analysis once the channel is ready, and stops
# it. The PC sees the same stages as when it runs the method itself: preparation, waiting for the start,
# preparation, ready, analysis and back. Ctrl-C then ends the program in order with exit code 0.
source "$(dirname "$0")/unit.bash"
source "$(dirname "$0")/panel.bash"
watcher=$(dirname "$(realpath "$0")")/pc_watch.py

read -r tcp udp answer < <(free_link_ports)
socket="panel-run-$$"
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
# What the watching PC saw, shown with the console and the screen when a run hangs.
stages=$scratch/stages
: >"$stages"
also_show=("$stages")

# Runs the program with --panel in a fresh 80 x 24 terminal; its exit code lands in $scratch/rc.
start_panel() {
    tmux -L "$socket" new-session -d -x 80 -y 24 -c "$scratch/work" \
        "HOME='$scratch/home' TMPDIR='$scratch/tmp' '$program' --data-dir '$data' --link-ports '$tcp:$udp:$answer' ${warm_options[*]} --panel; \
         echo \$? >'$scratch/rc'; exec sleep infinity"
}
# Ctrl-C: the program ends in order with exit code 0.
stop_panel() {
    tmux -L "$socket" send-keys C-c
    wait_until "end of the program after Ctrl-C" test -s "$scratch/rc"
    [ "$(cat "$scratch/rc")" = 0 ] || fail "exit code $(cat "$scratch/rc"):"
    grep -qaF "Stopped at " "$log" || { cp "$log" "$out"; fail "no orderly stop:"; }
}

saw_stage() { grep -qxE -- "stage $1 at .*" "$stages"; }
# Waits until the watching PC has seen the stage.
wait_for_stage() { wait_until "stage $1 seen by the PC" saw_stage "$1"; }
starts_above() { [ "$(grep -acF "Pressing Start 1 Panel" "$log")" -gt "$1" ]; }
# The start key pressed and let go once the unit has seen it held (its keyboard pass reads the signals board
# every 100 ms, later on a busy machine). An accepted press holds the next one off for ten keyboard passes, and
# a key still held when that ends is no new press: ten keys that do nothing here (F3), each handled in a pass of
# its own after the key was let go, make sure the unit can take the next press.
press_start() {
    local before n
    before=$(grep -acF "Pressing Start 1 Panel" "$log")
    tmux -L "$socket" send-keys F5
    wait_until "start key seen held" starts_above "$before"
    tmux -L "$socket" send-keys F5
    for n in $(seq 10); do
        press_f3
    done
}

lay_warm_card
# The warm method's last hold made as long as the hang limit: the start key stops the analysis long before it
# could end by itself, however slow the host; a stop that does not work still ends the run.
sed -i "s/^IsoTherm4=.*/IsoTherm4=$((hang_limit / 60))/" "$data/mnt/mmc/Methods/1"
grep -qx "IsoTherm4=$((hang_limit / 60))" "$data/mnt/mmc/Methods/1" || fail "the warm method's last hold was not set:"
start_panel
wait_for_log "CKeyBoard: KeyBoardProc created)))"
wait_for_log "ListenThreadProc: HELLO pid = "
PYTHONDONTWRITEBYTECODE=1 python3 "$watcher" "$tcp" "$hang_limit" > "$stages" 2>&1 &
watching=$!
wait_until "upload at the PC" grep -qxF "upload received" "$stages"

# METHOD, two down to the method list, open it, and ENTER on its first method, the warm one.
tmux -L "$socket" send-keys m
wait_for_log "prKey = KB_KEY_METHOD"
tmux -L "$socket" send-keys Down Down Enter
wait_for_display "Warm"
tmux -L "$socket" send-keys Enter
wait_for_log "RunCommand: TYPE_NULL_LOAD_METHOD"
wait_for_stage 1
wait_for_stage 2
press_start
wait_for_stage 4
press_start
wait_for_stage 9
press_start
if ! wait "$watching"; then
    grep -q "^hung: " "$stages" && hung "end of the analysis seen by the PC"
    cp "$stages" "$out"
    fail "the PC did not see the analysis end:"
fi
cat "$stages"
seen=$(sed -n 's/^stage \([0-9]*\) at .*/\1/p' "$stages" | tr '\n' ' ')
# The first stage frame may still show the channel off, before the load.
[ "${seen#0 }" = "1 2 1 4 9 1 " ] || { cp "$stages" "$out"; fail "the PC saw the stages $seen:"; }

stop_panel
echo "panel run: passed"
