#!/usr/bin/env bash
# The working folder removed and made again while the utility monitors (as a
# cleaner would): the failure box names the folder and stays the only one
# while more entries fail, and every entry reaches the new folder's log, in
# order, once it exists.
# Usage: removed_folder_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program
readonly restarted="The termination of the application was detected. The application was restarted successfully."

# The number of viewable windows titled as the utility's boxes.
open_boxes() { { xdotool search --onlyvisible --name "^$box_title\$" 2>/dev/null || true; } | wc -l; }

# Ends the latest run of the program and waits for run <count>, with never more than one box.
kill_and_wait_for_run() {
    local count=$1 deadline=$((SECONDS + 60))
    kill -KILL "$(recorded_pids "$watched" | tail -n 1)"
    until run_alive "$watched" "$count"; do
        ((SECONDS < deadline)) || fail "run $count of the program did not come"
        (($(open_boxes) <= 1)) || fail "$(open_boxes) boxes are open at once"
        sleep 0.2
    done
}

start_utility
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_run "$watched" 1 5 || fail "the program is not running"
folder=$X_WORK_DIR

x_step "with the folder gone, a relaunch's entry fails in a box that names the folder"
rm -rf "$folder"
kill_and_wait_for_run 2
box=$(x_wait_window "$box_title" 30) || fail "no box for the entry that could not be written"
text=$(box_text "$box") || fail "could not read the box"
[[ "$text" == *"Boltmender.log"*"in the folder \"$folder\""*"No such file or directory"* ]] ||
    fail "the box reads \"$text\""

x_step "a second failed entry while the box is open opens no other box"
kill_and_wait_for_run 3
# Its entry comes once the run has lived five seconds, and nothing outside
# the window shows it: a generous wait, then the box is still the only one.
sleep 12
(($(open_boxes) == 1)) || fail "$(open_boxes) boxes are open"

x_step "made again, the folder's new log gets every entry in order"
mkdir "$folder"
close_error_box "$box"
wait_for_entry "1 more entries could not be written to the log file while its failure was shown." 30 ||
    fail "the count of failures was not told"
expected=$(printf '%s\n' "$restarted" "$restarted" \
    "1 more entries could not be written to the log file while its failure was shown.")
[[ "$(log_entries)" == "$expected" ]] || fail "the new log holds: $(log_entries)"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
wait_for_entry "The monitoring was stopped successfully." 30 || fail "no stopped entry"
(($(open_boxes) == 0)) || fail "a box is open"
close_utility
echo "PASS: a removed and remade folder"
