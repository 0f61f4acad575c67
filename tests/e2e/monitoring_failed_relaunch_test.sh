#!/usr/bin/env bash
# A relaunch that fails for real: the program lives about six seconds the first
# time and exits at once when run again. The error box shows the reason and the
# window returns to the idle state.
# Usage: monitoring_failed_relaunch_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_program_that_lives_once

x_step "monitoring starts with -auto"
start_utility_managed -auto
wait_for_entry "The application was started successfully." 30 || fail "no started entry"

x_step "the relaunch fails: an error box names the reason"
wait_for_failed_relaunch_box
close_error_box "$box"

x_step "the window is idle again: Stop does nothing, Start starts"
x_activate "$main" || fail "the window could not be activated"
x_wait_wm_state "$main" Normal || fail "the window is not Normal"
x_screenshot "$main" "$output/idle-after-failure.png" || fail "no screenshot"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
x_click "$main" "${at_start[@]}" || fail "could not click Start"
# The program exits at once now, so this start fails in its turn, with its own box.
box=$(x_wait_window "$box_title" 30) || fail "Start did nothing: it was not enabled"
! log_entries | grep -qxF "Stopping monitoring the application..." || fail "Stop was enabled"
[[ "$(log_entries | grep -cxF "Starting the application...")" == 2 ]] || fail "Start did not start"
x_key "$box" Return || fail "could not close the second error box"
x_wait_window_gone "$box" || fail "the second error box stayed open"
x_key "$main" Escape || fail "could not press Escape"
x_wait_exit "$pid" || fail "the program still runs"
((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"

echo "PASS: a failed relaunch"
