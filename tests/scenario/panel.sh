#!/usr/bin/env bash
# The front panel drawn in the terminal ("--panel"), as a user meets it in an 80 x 24 terminal (a detached
# tmux session): the panel's frame appears, the console goes to console.log in the data directory, Ctrl-C
# ends the program in order with exit code 0 and the terminal as it was, the orderly stop coming before the end
# of the board search it came in, and a ":power"
# command line reaches the operator (the unit powers off, and the terminal is back too), a TCP port that
# cannot be bound stays in sight above the console lines, and the keys typed
# there work the unit's menus: SETTING, down to "TimeFailWait=", 121 and ENTER show the value kept (120); with
# the USB stick in, DETECTOR shows the FID's live signal, INFO twice the readiness list, the board view the
# boards by serial number, and channel 1's new method, edited, saved and applied, becomes its working method.
# Without a terminal "--panel" is refused.
source "$(dirname "$0")/unit.bash"
source "$(dirname "$0")/panel.bash"

"$program" --data-dir "$data" --panel </dev/null >"$out" 2>&1
rc=$?
[ $rc -eq 2 ] || fail "--panel without a terminal ended with $rc:"
grep -qxF -- "--panel needs a terminal" "$out" || fail "--panel without a terminal is not refused:"

# Each run gets a tmux server of its own: a new server on the socket of one that is still shutting down
# can exit at once ("server exited unexpectedly").
runs=0
socket="panel-$$-$runs"
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT

# Runs the program with --panel in a fresh 80 x 24 terminal, with the options given (plain words); its exit
# code lands in $scratch/rc, the terminal settings before and after in $scratch/stty.before and .after.
start_panel() {
    rm -f "$scratch/rc" "$scratch/stty.before" "$scratch/stty.after" "$log"
    tmux -L "$socket" kill-server 2>/dev/null
    runs=$((runs + 1))
    socket="panel-$$-$runs"
    tmux -L "$socket" new-session -d -x 80 -y 24 -c "$scratch/work" \
        "stty -g >'$scratch/stty.before'; HOME='$scratch/home' TMPDIR='$scratch/tmp' '$program' --data-dir '$data' --panel $*; \
         echo \$? >'$scratch/rc'; stty -g >'$scratch/stty.after'; exec sleep infinity"
}
# Waits for the program's end; then checks its exit code and the terminal.
expect_end() {
    wait_until "end of the program" test -s "$scratch/stty.after"
    [ "$(cat "$scratch/rc")" = 0 ] || fail "exit code $(cat "$scratch/rc"):"
    cmp -s "$scratch/stty.before" "$scratch/stty.after" || fail "the terminal settings were not restored:"
    grep -qaF "Stopped at " "$log" || { cp "$log" "$out"; fail "no orderly stop:"; }
}

start_panel
wait_for_log "Sleep 20 sec..."
# The screen once it shows that line.
sync_screen
cp "$scratch/screen" "$out"
grep -qF "┌────────────────────┐   Front panel (simulated)" "$out" || fail "no panel frame on the screen:"
grep -qF "Sleep 20 sec..." "$out" || fail "the console lines are not shown under the panel:"
tmux -L "$socket" send-keys C-c
expect_end
stopped_during_search "$log"

# Sets $row to the display row with the cursor mark, on the screen with every key pressed so far.
read_cursor_row() {
    current_screen
    row=$(display_rows <"$scratch/screen" | grep -F "◄")
}
# The same on the screen as it is now (drawn no earlier than the last screen read).
cursor_row_now() { tmux -L "$socket" capture-pane -p | display_rows | grep -F "◄"; }
cursor_row_is_not() { [ "$(cursor_row_now)" != "$1" ]; }
# Presses DOWN until the cursor row holds the text, at most 30 times (the cursor wraps at the end of a list).
move_to() {
    local n
    for n in $(seq 30); do
        read_cursor_row
        grep -qF -- "$1" <<<"$row" && return
        press Down
    done
    tmux -L "$socket" capture-pane -p > "$out"
    fail "the cursor does not reach \"$1\"; the screen:"
}

read -r tcp udp answer < <(free_link_ports)
start_panel --usb-stick --link-ports "$tcp:$udp:$answer"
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

# DETECTOR: with one channel the detectors are listed at once; the FID's rows end with its signal, read anew
# on every pass (the board's baseline is never quite still).
press d
move_to "ПИД-1"
press Enter
move_to "Сигнал"
read_cursor_row
signal=$row
[[ $signal =~ [0-9] ]] || { tmux -L "$socket" capture-pane -p > "$out"; fail "the FID's signal row shows no value; the screen:"; }
# A signal that stays at one value ends the run at the hang limit.
wait_until "change of the FID's signal row from \"$signal\"" cursor_row_is_not "$signal"

# INFO twice: the readiness list, no PC connected at its head.
press i
press i
wait_for_display "Не готово"
wait_for_display "Нет связи с ПК"

# The board view (from the root: CONTROL) lists every board the bus search found, by serial number.
press c
move_to "Прошивка плат"
press Enter
wait_for_display "Прошивка плат"
serials=$(grep -a "^serial_number = " "$log" | sed 's/^serial_number = //; s/[()]//g' | sort -u)
[ -n "$serials" ] || { cp "$log" "$out"; fail "no serial numbers in console.log:"; }
for serial in $serials; do
    move_to " $serial"
done

# The new method of channel 1: its analysis time edited, saved under a name and applied. A PC that connects
# then is sent the channel's working method with that analysis time.
press m
move_to "Новый метод"
press Enter
move_to "Канал 1"
press Enter
move_to "Время анализа"
press 7
press 7
press Enter
wait_for_display "77"
press Escape
move_to "Сохранить"
press Enter
move_to "Сохранить как"
press 4
press 2
press Enter
wait_for_log "SaveMethod:RUN methodName = 42"
# The result screen has its time, then the apply row follows.
wait_for_display "Применить"
move_to "Применить"
press .
wait_for_display "Да"
press Enter
wait_for_log "MenuCommandResult 10 0 6 0"
# The PC waits for the event, the channel's analysis time among the frames, up to the hang limit.
PYTHONPATH="$(dirname "$0")" PYTHONDONTWRITEBYTECODE=1 python3 - "$tcp" "$hang_limit" <<'PY' >"$scratch/pc" 2>&1 ||
import socket, sys, time

from pc_frames import Frames, entries, receive

limit = float(sys.argv[2])
pc = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=limit)
frames, analysis = Frames(), None
deadline = time.monotonic() + limit
while analysis is None:
    data = receive(pc, deadline, f"no analysis time from the unit within {limit:g}s")
    for body in frames.feed(data):
        for device, _, param, values in entries(body):
            if (device, param) == ("H", "AnalysisTime~"):
                analysis = values
assert analysis == ["77"], analysis
PY
    { also_show=("$scratch/pc"); grep -q "hung: " "$scratch/pc" && hung "analysis time at the PC"
      cp "$log" "$out"; fail "the PC was not sent the applied method: $(cat "$scratch/pc"); the console:"; }
tmux -L "$socket" send-keys C-c
expect_end

# A TCP port held by another program: the listening line says so, and the panel keeps it in sight above the
# console lines that follow.
read -r held _ _ < <(free_link_ports)
python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
while True:
    time.sleep(3600)' "$held" &
holder=$!
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; kill "$holder" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
start_panel --link-ports "$held:0:0"
wait_for_log "Link listening on 127.0.0.1: PC TCP port $held cannot be bound ("
# More console lines than the view's rows (twelve lines that are not commands) push that line out of sight.
# Their answers are awaited in console.log: on the screen the start-up's lines may scroll them away at once.
for n in $(seq 12); do
    tmux -L "$socket" send-keys ":x$n" Enter
done
wait_for_log "SimOperator: not a command: x12"
sync_screen
cp "$scratch/screen" "$out"
! grep -qF "Link listening on" "$out" || fail "the listening line is still in sight:"
grep -qF "! PC TCP port $held cannot be bound (" "$out" || fail "the panel does not show the port that cannot be bound:"
kill "$holder"
wait_for_log "RUN: RemoveElements() "
tmux -L "$socket" send-keys ":power" Enter
wait_for_log "PowerButtonProcessing: FINISHED"
expect_end
for dir in home work tmp; do
    [ -z "$(ls -A "$scratch/$dir")" ] || fail "wrote outside its data directory, into $dir/: $(ls -A "$scratch/$dir")"
done
echo "panel: passed"
