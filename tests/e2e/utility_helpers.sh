# shellcheck shell=bash
# What the end-to-end tests of the utility's own behaviour share. A test script
# sources this file, then calls utility_test_start "$@".

# shellcheck source=x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

# Starts the X session for a script run as SCRIPT BOLTMENDER OUTPUT_FOLDER; sets program and output.
utility_test_start() {
    program=$(realpath "${1:?usage: $(basename "$0") BOLTMENDER OUTPUT_FOLDER}")
    output=$(realpath -m "${2:?usage: $(basename "$0") BOLTMENDER OUTPUT_FOLDER}")
    x_session_start "$output"
}

readonly main_title="Boltmender Utility"
# The utility's message boxes are titled with the application name.
readonly box_title="Boltmender"
log_file() { echo "$X_WORK_DIR/Boltmender.log"; }

# Places in the main window, as fractions of its 282 x 292 dialog units.
readonly at_command_line=(110/282 35/292)
readonly at_start=(43/282 92/292)
readonly at_stop=(124/282 92/292)

# Writes an executable script <file> that records its pid in <file>.pids, then runs <body>.
write_recorded_program() {
    local file=$1 body=$2
    printf '#!/bin/sh\necho $$ >> "%s.pids"\n%s\n' "$file" "$body" >"$file"
    chmod 0755 "$file"
}

# Prints the pids that recorded program <file> wrote, one a line.
recorded_pids() { cat "$1.pids" 2>/dev/null || true; }

# Waits until recorded program <file> has run <count> times and its latest run is alive [timeout].
wait_for_run() {
    local file=$1 count=$2 timeout=${3:-$X_TIMEOUT}
    x_wait_until "$timeout" "wait_for_run: run $count of $file not alive" run_alive "$file" "$count"
}

# True when run <count> of recorded program <file> is alive.
run_alive() {
    local latest
    latest=$(recorded_pids "$1" | sed -n "${2}p")
    [[ -n "$latest" ]] && kill -0 "$latest" 2>/dev/null
}

# Ends every run of recorded program <file> that is still alive.
# Only runs of this session: a recorded pid that has ended may name another
# process by now, as pids come round quickly on a busy machine.
kill_recorded() {
    local pid
    for pid in $(recorded_pids "$1"); do
        if x__alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    done
}

# Writes a long-running recorded program, $watched, and names it in the
# profile; its runs are ended when the test ends.
watch_long_running_program() {
    watched="$X_SESSION_DIR/long-running"
    write_recorded_program "$watched" 'exec sleep 600'
    trap 'kill_recorded "$watched"; x__cleanup' EXIT
    write_profile "$watched"
}

# Writes recorded program $watched, which lives six seconds on its first run and
# exits at once on every later one, and names it in the profile.
watch_program_that_lives_once() {
    watched="$X_SESSION_DIR/lives-once"
    write_recorded_program "$watched" "[ -e \"\$0.ran\" ] && exit 0
touch \"\$0.ran\"
sleep 6"
    write_profile "$watched"
}

# Starts the utility [with arguments]; sets pid, and main once its window shows.
start_utility() {
    x_start_program "$program" "$@"
    pid=$X_LAST_PID
    main=$(x_wait_window "$main_title") || fail "the main window did not appear"
}

# As start_utility, for a window that may come up minimized: main is set once
# the window manager manages it.
start_utility_managed() {
    x_start_program "$program" "$@"
    pid=$X_LAST_PID
    main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
}

# As start_utility_managed, and waits until the window is minimized.
start_utility_minimized() {
    start_utility_managed "$@"
    x_wait_wm_state "$main" Iconic 30 || fail "the window is $(x_wm_state "$main"), not Iconic"
}

# Waits for the error box of a relaunch whose program ended at once; sets box and
# checks what the box and the log say.
wait_for_failed_relaunch_box() {
    local text
    box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed relaunch"
    text=$(box_text "$box") || fail "could not read the error box"
    [[ "$text" == *"WARNING! An error occured during the attempt to restart the application."* &&
        "$text" == *"Error details: The process was started and then terminated immediately."* ]] ||
        fail "the error box reads \"$text\""
    wait_for_entry "Error details: The process was started and then terminated immediately." 5 ||
        fail "the log does not hold the failure"
}

# Closes error box <id> with Return and waits until it has gone.
close_error_box() {
    x_key "$1" Return || fail "could not close the error box"
    x_wait_window_gone "$1" || fail "the error box stayed open"
}

# Closes the main window with Escape and waits until the utility has ended with status 0.
close_utility() {
    x_key "$main" Escape || fail "could not press Escape"
    x_wait_exit "$pid" || fail "the program still runs"
    ((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"
}

# Writes the profile with the command line <line>.
write_profile() {
    mkdir -p "$XDG_CONFIG_HOME/Fenwyk"
    printf '[Boltmender]\nCmdLine=%s\nAutoStart=0\n' "$1" >"$XDG_CONFIG_HOME/Fenwyk/Boltmender.conf"
}

# What Stop writes to the log, one entry a line.
readonly stop_entries=$'Stopping monitoring the application...\nThe monitoring was stopped successfully.'

# Clicks Stop and checks that the log, made anew since the last entry, holds
# only what Stop writes.
stop_into_new_log() {
    x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
    wait_for_entry "The monitoring was stopped successfully." 30 || fail "no stopped entry"
    [[ "$(log_entries)" == "$stop_entries" ]] || fail "the new log holds: $(log_entries)"
}

# Prints the log's entries without timestamps, one a line, line ends dropped.
log_entries() {
    tr -d '\r' <"$(log_file)" | sed -E 's#^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}\.[0-9]{2}\.[0-9]{2} - ##' |
        grep -av '^$' || true
}

# Waits until the log holds a line equal to <entry> [timeout].
wait_for_entry() {
    local entry=$1 timeout=${2:-$X_TIMEOUT}
    x_wait_until "$timeout" "" log_holds "$entry" && return 0
    echo "wait_for_entry: \"$entry\" not in the log after ${timeout}s; the log holds:" >&2
    log_entries | sed 's/^/    /' >&2
    return 1
}

# True when the log holds a line equal to <entry>.
log_holds() { log_entries | grep -aqxF -- "$1"; }

# Waits until the log holds <count> lines equal to <entry> [timeout].
wait_for_entry_count() {
    local entry=$1 count=$2 timeout=${3:-$X_TIMEOUT}
    x_wait_until "$timeout" "wait_for_entry_count: not $count times \"$entry\" in the log" \
        log_holds_times "$entry" "$count"
}

log_holds_times() { [[ "$(log_entries | grep -cxF -- "$1")" == "$2" ]]; }

# Prints the text of message box <id>: Qt's boxes copy their text with Ctrl+C.
box_text() {
    local id=$1
    x_activate "$id" || return 1
    X__COPIED=""
    X_POLL=0.2 x_wait_until 10 "box_text: window $id put no text on the clipboard" copied_text ||
        return 1
    printf '%s\n' "$X__COPIED"
}

# Presses Ctrl+C and reads the clipboard into X__COPIED; true when it holds text.
copied_text() {
    x_press_keys ctrl+c || return 1
    X__COPIED=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) || X__COPIED=""
    [[ -n "$X__COPIED" ]]
}

# Prints the id of the one window managed by the window manager and titled
# exactly <title>, viewable or minimized [timeout].
wait_for_managed_window() {
    x__wait_for_one "${2:-$X_TIMEOUT}" "managed windows" one_managed_window "$1"
}

# Sets X__FOUND to the managed windows titled exactly <title>; true when there is one.
one_managed_window() {
    local -a ids
    read -r -a ids < <(xprop -root _NET_CLIENT_LIST 2>/dev/null |
        sed -n 's/.*window id # //p' | tr -d ',') || true
    x__one_titled "$1" "${ids[@]}"
}
