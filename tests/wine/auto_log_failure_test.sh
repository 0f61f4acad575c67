#!/usr/bin/env bash
# The Windows program started with "-auto" when its log cannot be opened (a
# folder has its name; Wine, run as root, writes to a read-only file all the
# same), under Wine: the program is started at once, nothing answered, and the
# box that says the log cannot be opened comes after; once the log can be
# written, the next entry brings the kept ones with it, in order.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

watch_recorded_program

mkdir "$(log_file)"

x_step "with -auto and a log that cannot be opened, the program runs before anything is answered"
start_windows_utility -auto
wait_for_watched_run 1 60 || fail "the program was not started while the log could not be opened"

x_step "the box that says so comes after, and the log is as it was"
box=$(x_wait_window "$box_title" 40) || fail "no box said that the log could not be opened"
text=$(box_text) || fail "could not read the box"
[[ "$text" == *"Boltmender.log"*"cannot be opened"* ]] || fail "the box reads \"$text\""
click_control "$box_title" 2 || click_control "$box_title" 1 || fail "could not close the box"
x_wait_window_gone "$box" || fail "the box stayed open"
x_running "$pid" || fail "the program ended"

x_step "once the folder has gone, the log gets the kept entries with the relaunch's, in order"
rmdir "$(log_file)"
kill_watched_run 1 || fail "could not end the watched program"
wait_for_entry "The termination of the application was detected. The application was restarted successfully." 30 ||
    fail "the relaunch was not logged"
entries=$(log_entries | grep -e '^Starting the application' -e 'started successfully' -e 'restarted successfully' |
    tr '\n' '|')
[[ "$entries" == "Starting the application...|The application was started successfully.|The termination of the application was detected. The application was restarted successfully.|" ]] ||
    fail "the kept entries are not in order: $(log_entries)"

echo "PASS: -auto with a log that cannot be opened, under Wine"
