#!/usr/bin/env bash
# A second instance in the same working folder cannot have the log file: it
# says so, exits with a failure status, and neither loads the settings nor
# starts monitoring, even with "-auto". The first instance is left alone.
# Usage: second_instance_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

x_step "the first instance starts and holds the log file"
x_start_program "$program"
first=$X_LAST_PID
main=$(x_wait_window "$main_title") || fail "the first instance showed no window"

x_step "a second instance with -auto in the same folder reports the log file in use"
x_start_program "$program" -auto
second=$X_LAST_PID
box=$(x_wait_window "$box_title") || fail "the second instance reported nothing"
text=$(box_text "$box") || fail "could not read the report"
folder=$(cd "$X_WORK_DIR" && pwd -P)
[[ "$text" == *"Boltmender.log"* && "$text" == *"in use by another program"* &&
    "$text" == *"in the folder \"$folder\""* ]] ||
    fail "the report reads \"$text\""
x_key "$box" Return || fail "could not close the report"

x_step "it exits with a failure status, showed no window, started nothing"
x_wait_exit "$second" || fail "the second instance still runs"
((X_EXIT_STATUS != 0)) || fail "the second instance ended with status 0"
[[ -z "$(recorded_pids "$watched")" ]] || fail "the second instance started monitoring"
[[ "$(wait_for_managed_window "$main_title" 1)" == "$main" ]] ||
    fail "another main window appeared"
[[ ! -s "$(log_file)" ]] || fail "the log file was written: $(log_entries)"

x_step "the first instance runs on and ends normally"
x_running "$first" || fail "the first instance ended"
x_key "$main" Escape || fail "could not press Escape"
x_wait_exit "$first" || fail "the first instance still runs"
((X_EXIT_STATUS == 0)) || fail "the first instance ended with status $X_EXIT_STATUS"
echo "PASS: a second instance"
