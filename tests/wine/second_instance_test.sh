#!/usr/bin/env bash
# A second launch in the folder where the Windows program runs, under Wine:
# the running window, minimized with -auto, is restored and in front; the
# second launch ends with status 0 and shows nothing and starts nothing; the
# same once the folder was renamed and made again under its name.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

watch_recorded_program

# True when the first window is restored and in front, for Windows and for the X server.
first_in_front() {
    [[ "$(probe iconic "$main_title")" == 0 && "$(probe foreground "$main_title")" == 1 &&
        "$(x_wm_state "$main")" == Normal && "$(xdotool getactivewindow 2>/dev/null)" == "$main" ]]
}

# Starts a later launch [with arguments] and checks what it leaves: status 0,
# the first window restored and in front, nothing else.
second_launch_brings_first_back() {
    x_start_program wine "$program" "$@"
    local second=$X_LAST_PID
    x_wait_exit "$second" 90 || fail "the second launch still runs"
    ((X_EXIT_STATUS == 0)) || fail "the second launch ended with status $X_EXIT_STATUS"
    X_POLL=0.2 x_wait_until 30 "" first_in_front ||
        fail "the first window is not in front: iconic $(probe iconic "$main_title"), foreground $(probe foreground "$main_title"), $(x_wm_state "$main")"
    [[ "$(wait_for_managed_window "$main_title" 1)" == "$main" ]] ||
        fail "another main window appeared"
    ! x_wait_window "$box_title" 1 2>/dev/null || fail "a box appeared"
    [[ "$(grep -c . "$record")" == 1 ]] || fail "the program was started again"
    x_running "$first" || fail "the first copy ended"
}

minimize_first() {
    xdotool windowminimize "$main" || fail "could not minimize the first window"
    x_wait_wm_state "$main" Iconic 30 || fail "the first window is $(x_wm_state "$main")"
    x_wait_until 30 "" test "$(probe iconic "$main_title")" == 1 ||
        fail "the program does not see its window minimized"
}

x_step "the first copy starts minimized with -auto and monitors"
start_windows_utility -auto
first=$pid
x_wait_wm_state "$main" Iconic 30 || fail "the window is $(x_wm_state "$main"), not Iconic"
wait_for_watched_run 1 30 || fail "the program did not start"

x_step "a second launch with -auto restores the first window and brings it to the front"
second_launch_brings_first_back -auto

x_step "the folder renamed and made again: a launch in its path is the same folder's"
minimize_first
mv "$X_WORK_DIR" "$X_WORK_DIR.old"
mkdir "$X_WORK_DIR"
second_launch_brings_first_back
[[ ! -e "$(log_file)" ]] || fail "the second launch wrote a log"

x_step "the first copy runs on, monitoring, and ends normally when asked"
x_key "$main" Escape || fail "could not press Escape"
x_wait_window "$box_title" >/dev/null || fail "closing while monitoring asked nothing"
click_control "$box_title" 6 || fail "could not click Yes"
x_wait_exit "$first" || fail "the first copy still runs"
((X_EXIT_STATUS == 0)) || fail "the first copy ended with status $X_EXIT_STATUS"
echo "PASS: a second launch under Wine"
