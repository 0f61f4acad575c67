#!/usr/bin/env bash
# A log rotated as logrotate's "create" does (renamed away, an empty file in
# its place): a second utility started in the folder before the first writes
# again is still refused and starts nothing, and the first one's next entries
# go to the new file.
# Usage: rotated_log_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

x_step "the first utility monitors the program"
start_utility
first=$pid
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_run "$watched" 1 5 || fail "the program is not running"

x_step "rotated, then a second utility with -auto in the same folder hands over to the first"
mv "$(log_file)" "$(log_file).1"
: >"$(log_file)"
x_start_program "$program" -auto
second=$X_LAST_PID
x_wait_exit "$second" || fail "the second utility still runs"
((X_EXIT_STATUS == 0)) || fail "the second utility ended with status $X_EXIT_STATUS"
[[ "$(wait_for_managed_window "$main_title" 1)" == "$main" ]] || fail "another main window appeared"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "a second copy of the program was started"
[[ ! -s "$(log_file)" ]] || fail "the second utility wrote: $(log_entries)"

x_step "the first utility's next entries are in the new file"
stop_into_new_log
[[ "$(wait_for_managed_window "$box_title" 1 2>/dev/null)" == "" ]] || fail "the first utility showed a box"
x_running "$first" || fail "the first utility ended"
close_utility
echo "PASS: a rotated log"
