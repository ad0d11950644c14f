# The front panel drawn in a terminal (a detached tmux session, "--panel"), for the panel scenarios: source it
# after unit.bash, then set $socket (the tmux server) before the first run. The console goes to console.log in
# the data directory; each wait ends only at the hang limit, showing the console and the screen.
log=$data/console.log
console=$log
show_screen() {
    echo "-- the screen:"
    tmux -L "$socket" capture-pane -p
}

log_has() { grep -qaF -- "$1" "$log" 2>/dev/null; }
# Waits until console.log holds the text.
wait_for_log() { wait_until "line \"$1\" in console.log" log_has "$1"; }

display_has() { tmux -L "$socket" capture-pane -p | head -n 6 | grep -qF -- "$1"; }
# Waits until the display's rows (the first lines of the screen) hold the text.
wait_for_display() { wait_until "\"$1\" on the display" display_has "$1"; }

keys_handled_above() { [ "$(grep -ac "prKey = " "$log")" -gt "$1" ]; }
# Presses one panel key (a tmux key name) and waits until the keyboard thread has handled it; the view then
# shows the pass's drawing a moment later.
press() {
    local before
    before=$(grep -ac "prKey = " "$log")
    tmux -L "$socket" send-keys "$1"
    wait_until "handling of the key $1" keys_handled_above "$before"
    sleep 0.15
}
# The display's four rows of a screen on stdin, one a line, without the frame.
display_rows() { sed -n '2,5p' | awk -F'│' '{print $2}'; }
