#!/usr/bin/env bash
# The log renamed away and removed while the utility runs: the later entries
# are whole in a new file under the log's name, the renamed file keeps only
# what it held, and a second instance started afterwards in that folder is
# still refused.
# Usage: removed_log_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

x_start_program "$program"
first=$X_LAST_PID
main=$(x_wait_window "$main_title") || fail "the main window did not appear"

x_step "renamed as a log rotation would, the log is made again by the next entries"
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_entry "Starting the application..." 30 || fail "no starting entry"
mv "$(log_file)" "$(log_file).1"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
[[ "$(log_entries)" == "The application was started successfully." ]] ||
    fail "the new log holds: $(log_entries)"
rotated=$(tr -d '\r' <"$(log_file).1")
[[ "$rotated" == *"Command line: $watched" && "$rotated" != *"started successfully"* ]] ||
    fail "the renamed log holds: $rotated"

x_step "removed, the log is made again by the next entries"
rm "$(log_file)"
stop_into_new_log
[[ "$(head -c 2 "$(log_file)")" =~ ^[0-9]{2}$ ]] || fail "the new log does not start with an entry"

x_step "a second instance in the same folder hands over to the first and leaves the new log alone"
x_start_program "$program"
second=$X_LAST_PID
x_wait_exit "$second" || fail "the second instance still runs"
((X_EXIT_STATUS == 0)) || fail "the second instance ended with status $X_EXIT_STATUS"
[[ "$(wait_for_managed_window "$box_title" 1 2>/dev/null)" == "" ]] || fail "a box appeared"
[[ "$(log_entries)" == "$stop_entries" ]] || fail "the second instance wrote: $(log_entries)"

x_step "the first instance runs on and ends normally"
x_running "$first" || fail "the first instance ended"
x_key "$main" Escape || fail "could not press Escape"
x_wait_exit "$first" || fail "the first instance still runs"
((X_EXIT_STATUS == 0)) || fail "the first instance ended with status $X_EXIT_STATUS"
echo "PASS: a removed and a renamed log"
