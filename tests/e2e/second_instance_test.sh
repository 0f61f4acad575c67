#!/usr/bin/env bash
# A second launch in the folder where the utility runs, with "-auto" or
# without, from a terminal or with a startup notification id, and in the same
# folder's path once the folder was renamed and made again: the running
# window, minimized, comes back Normal and active; the second launch ends with
# status 0 and shows nothing, starts nothing and writes nothing. A copy that
# cannot reach the running one (another runtime folder) says so in a box and
# ends with a failure status. The first goes on throughout.
# Usage: second_instance_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

# True when window <id> is the active window and has the focus; asks nothing.
is_active() {
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" &&
        "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]
}

# Prints the X server's time now, as a launcher puts it into a startup id.
server_time() {
    local events="$X_SESSION_DIR/root-events" watcher time=""
    xev -root -event property >"$events" 2>/dev/null &
    watcher=$!
    X_POLL=0.1 x_wait_until 10 "" test -s "$events" || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        xprop -root -f _BOLTMENDER_TEST_TIME 8s -set _BOLTMENDER_TEST_TIME "$RANDOM"
        sleep 0.2
        time=$(sed -n 's/.*_BOLTMENDER_TEST_TIME), time \([0-9]*\),.*/\1/p' "$events" | tail -n 1)
        [[ -n "$time" ]] && break
    done
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    [[ -n "$time" ]] && echo "$time"
}

# Minimizes the first window and waits until it is.
minimize_first() {
    xdotool windowminimize "$main" || fail "could not minimize the first window"
    x_wait_wm_state "$main" Iconic 30 || fail "the first window is $(x_wm_state "$main")"
}

# Starts a later launch [env assignments...] -- [arguments...] and checks what
# it leaves: status 0, the first window Normal and active, nothing else.
second_launch_brings_first_back() {
    local -a assignments=()
    while [[ "$1" != "--" ]]; do
        assignments+=("$1")
        shift
    done
    shift
    x_start_program env "${assignments[@]}" "$program" "$@"
    local second=$X_LAST_PID
    x_wait_exit "$second" || fail "the second launch still runs"
    ((X_EXIT_STATUS == 0)) || fail "the second launch ended with status $X_EXIT_STATUS"
    x_wait_wm_state "$main" Normal 30 || fail "the first window is $(x_wm_state "$main")"
    X_POLL=0.1 x_wait_until 30 "the first window is not active" is_active "$main" ||
        fail "the first window did not come to the front"
    [[ "$(wait_for_managed_window "$main_title" 1)" == "$main" ]] ||
        fail "another main window appeared"
    ! x_wait_window "$box_title" 1 2>/dev/null || fail "a box appeared"
    [[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the program was started again"
    x_running "$first" || fail "the first copy ended"
}

x_step "the first copy starts minimized with -auto and monitors"
start_utility_minimized -auto
first=$pid
wait_for_run "$watched" 1 || fail "the program did not start"

x_step "a launch from a terminal brings the first window back and ends with status 0"
second_launch_brings_first_back --

x_step "so does a launch with -auto and a startup notification id from a launcher"
minimize_first
time=$(server_time) || fail "could not read the X server's time"
second_launch_brings_first_back "DESKTOP_STARTUP_ID=launcher-$$-host_TIME$time" -- -auto

x_step "the folder renamed and made again: a launch in its path is the same folder's"
minimize_first
mv "$X_WORK_DIR" "$X_WORK_DIR.old"
mkdir "$X_WORK_DIR"
second_launch_brings_first_back -- -auto
[[ ! -e "$(log_file)" ]] || fail "the second launch wrote a log: $(log_entries)"

x_step "the first copy keeps the log under its name"
stop_into_new_log

x_step "a copy that cannot reach the first says so and ends with a failure status"
mkdir -m 0700 "$X_SESSION_DIR/other-runtime"
x_start_program env XDG_RUNTIME_DIR="$X_SESSION_DIR/other-runtime" "$program" -auto
second=$X_LAST_PID
box=$(x_wait_window "$box_title") || fail "the unreached copy said nothing"
text=$(box_text "$box") || fail "could not read the box"
folder=$(cd "$X_WORK_DIR" && pwd -P)
[[ "$text" == "Boltmender Utility is already running in the folder \"$folder\", but its window could not be brought to the front." ]] ||
    fail "the box reads \"$text\""
x_key "$box" Return || fail "could not close the box"
x_wait_exit "$second" || fail "the unreached copy still runs"
((X_EXIT_STATUS != 0)) || fail "the unreached copy ended with status 0"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the unreached copy started monitoring"
[[ "$(log_entries)" == "$stop_entries" ]] || fail "the log holds: $(log_entries)"

x_step "the first copy runs on and ends normally"
close_utility
echo "PASS: a second launch"
