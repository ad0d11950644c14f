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

lines_above() { [ "$(grep -acF -- "$1" "$log")" -gt "$2" ]; }
# Presses one panel key (a tmux key name) and waits until the keyboard thread has handled a key: the console
# line it prints then (by default any key's, "prKey = "), once more than before the press. Its pass draws the
# display after that line: what the key shows is read with current_screen, or waited for. Keys sent before
# without a wait may still be handled: a press that must come after them names its own key's line.
press() {
    local line=${2:-"prKey = "} before
    before=$(grep -acF -- "$line" "$log")
    tmux -L "$socket" send-keys "$1"
    wait_until "handling of the key $1" lines_above "$line" "$before"
}

# Waits until the screen shows a command line typed now (":syncN", entered after) and keeps that screen in
# $scratch/screen. Each pass of the view writes the new console lines to console.log, then takes the display,
# the command line and the last console lines, in that order: so that screen shows the display as it was after
# every line that console.log holds now was printed, and those lines.
syncs=0
screen_has_sync() {
    tmux -L "$socket" capture-pane -p >"$scratch/screen"
    grep -qx -- ":sync$syncs" "$scratch/screen"
}
sync_screen() {
    syncs=$((syncs + 1))
    tmux -L "$socket" send-keys -l ":sync$syncs"
    wait_until "command line \":sync$syncs\" on the screen" screen_has_sync
    tmux -L "$socket" send-keys Enter
}
# The screen with everything the keys pressed so far drew, in $scratch/screen: F3 (a channel key, which does
# nothing in these menus) is handled in a pass after theirs, so once console.log holds F3's own line their
# drawing is on the display. (The waits end the script when a run hangs: call them outside pipes and $(...).)
# F3 pressed and its own line waited for.
press_f3() { press F3 "prKey = KB_KEY_CHANNEL_N"; }
current_screen() {
    press_f3
    sync_screen
}
# The display's four rows of a screen on stdin, one a line, without the frame.
display_rows() { sed -n '2,5p' | awk -F'│' '{print $2}'; }
