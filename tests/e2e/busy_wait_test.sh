#!/usr/bin/env bash
# The window through the start and stop waits, with real input: it shows the
# entry it logged before the wait, answers the window manager's _NET_WM_PING,
# and drops the clicks and keys given meanwhile; a relaunch under way at Stop is
# logged before the stop.
# Usage: busy_wait_test.sh BOLTMENDER OUTPUT_FOLDER, with NET_WM_PING naming the
# ping tool built from net_wm_ping.c.
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"
ping_tool=${NET_WM_PING:?NET_WM_PING must name the net_wm_ping program}
watch_long_running_program
started="The application was started successfully."
stopped="The monitoring was stopped successfully."

# Prints how many entries equal <entry>.
entry_count() { log_entries | grep -cxF -- "$1" || true; }

# Waits until <count> entries equal <entry> [timeout].
wait_for_entries() {
    local entry=$1 count=$2 deadline=$((SECONDS + ${3:-$X_TIMEOUT}))
    until (($(entry_count "$entry") >= count)); do
        if ((SECONDS >= deadline)); then
            echo "wait_for_entries: not $count times \"$entry\"; the log holds:" >&2
            log_entries | sed 's/^/    /' >&2
            return 1
        fi
        sleep "$X_POLL"
    done
}

# The window must answer within a second. Qt handles the X events in order, so
# once it has answered, it has also taken whatever input came before the ping.
ping_window() {
    local took
    took=$("$ping_tool" "$main" 1000) || fail "the window did not answer a _NET_WM_PING within 1 s: $took"
    echo "answered a _NET_WM_PING in $took ms"
}

# Fails unless <entry> is still logged fewer than <count> times, so that what
# was just done fell inside the wait.
still_waiting() {
    (($(entry_count "$1") < $2)) ||
        fail "the wait was over before the test had done its part; nothing can be told"
}

# Saves band <y0> <y1> (dialog units, top to bottom) of the log box in picture <file> as <band>.
# It leaves out the box's frame and the first characters' place, where the
# text cursor blinks while the box has the keyboard.
log_box_band() {
    local file=$1 top=$2 bottom=$3 band=$4 width height
    read -r width height < <(identify -format '%w %h\n' "$file") || return 1
    convert "$file" -crop "$((width * 258 / 282))x$((height * (bottom - top) / 292))+$((width * 13 / 282))+$((height * top / 292))" \
        +repage "png:$band"
}
same_picture() { [[ "$(x__pixel_hash "$1")" == "$(x__pixel_hash "$2")" ]]; }

start_utility
x_screenshot "$main" "$output/busy-idle.png" || fail "no screenshot while idle"

x_step "during the start wait the window shows the entry it logged and answers a ping"
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_entry "Starting the application..." || fail "no starting entry"
ping_window
still_waiting "$started" 1
# The first line of the entry, where the idle window has nothing.
shot="$X_SESSION_DIR/during.png"
log_box_band "$output/busy-idle.png" 118 128 "$X_SESSION_DIR/idle-band.png" || fail "no band"
shown=""
while (($(entry_count "$started") == 0)); do
    import -silent -window "$main" "png:$shot" 2>/dev/null || continue
    # A picture taken once the wait was over would prove nothing.
    (($(entry_count "$started") == 0)) || break
    log_box_band "$shot" 118 128 "$X_SESSION_DIR/during-band.png" || fail "no band"
    if ! same_picture "$X_SESSION_DIR/during-band.png" "$X_SESSION_DIR/idle-band.png"; then
        shown=yes
        cp "$shot" "$output/busy-during-start.png"
        break
    fi
done
[[ -n "$shown" ]] || fail "the log box did not change on the screen during the start wait"
wait_for_entries "$started" 1 || fail "no started entry"
x_screenshot "$main" "$output/busy-after-start.png" || fail "no screenshot after the start"
log_box_band "$output/busy-after-start.png" 118 128 "$X_SESSION_DIR/after-band.png" || fail "no band"
same_picture "$X_SESSION_DIR/during-band.png" "$X_SESSION_DIR/after-band.png" ||
    fail "what the log box showed during the wait is not the starting entry's first line"

x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
wait_for_entries "$stopped" 1 || fail "no stopped entry"

x_step "keys typed and a click on Stop during the start wait change nothing afterwards"
x_click "$main" "${at_command_line[@]}" || fail "could not click the command line field"
# Return presses the default button, Start; the keyboard stays in the field.
x_key "$main" Return || fail "could not press Return"
wait_for_entries "Starting the application..." 2 || fail "no second starting entry"
x_press_keys space t y p e d || fail "could not type"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
ping_window
ping_window
still_waiting "$started" 2
wait_for_entries "$started" 2 || fail "no second started entry"
# Anything queued would be handled before the answer to this.
ping_window
(($(entry_count "Stopping monitoring the application...") == 1)) ||
    fail "the click on Stop during the wait was carried out: $(log_entries)"
x_click "$main" "${at_command_line[@]}" || fail "could not click the command line field"
x_press_keys ctrl+a ctrl+c || fail "could not copy the field"
field=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) || fail "nothing on the clipboard"
[[ "$field" == "$watched" ]] || fail "the field reads \"$field\", not \"$watched\""
wait_for_run "$watched" 2 5 || fail "the program is not running"

x_step "Stop while a relaunch is under way logs the relaunch, then the stop"
kill_recorded "$watched"
wait_for_run "$watched" 3 30 || fail "no relaunch"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
ping_window
still_waiting "$stopped" 2
wait_for_entries "$stopped" 2 || fail "no second stopped entry"
expected=$(printf '%s\n' "Stopping monitoring the application..." \
    "The termination of the application was detected. The application was restarted successfully." \
    "$stopped")
[[ "$(log_entries | tail -n 3)" == "$expected" ]] || fail "the log ends with: $(log_entries | tail -n 3)"

x_key "$main" Escape || fail "could not press Escape"
x_wait_exit "$pid" || fail "the program still runs"
((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"
echo "PASS: the window stays alive through the waits and drops the input given meanwhile"
