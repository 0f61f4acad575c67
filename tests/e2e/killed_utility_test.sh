#!/usr/bin/env bash
# The utility killed with SIGKILL while it monitors: the monitored program runs
# on, every entry already in the log is whole, and a new utility in the same
# folder gets the log file (the lock died with the killed process) and appends
# to it, leaving the earlier bytes as they were.
# Usage: killed_utility_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

readonly timestamp='\d\d/\d\d/\d\d \d\d\.\d\d\.\d\d'
# The starting and the started entry, byte for byte: every line end is CR CR LF.
readonly started_entries="$timestamp - Starting the application\\.\\.\\.\\r\\r\\n\\r\\r\\nCommand line: \\Q$watched\\E\\r\\r\\n$timestamp - The application was started successfully\\.\\r\\r\\n"

# True when file <file>, from byte <offset> (default 0) to its end, is exactly <pattern> (PCRE).
bytes_match() {
    local file=$1 pattern=$2 offset=${3:-0}
    # -z: the whole file is one record, as it holds no NUL.
    tail -c "+$((offset + 1))" "$file" | LC_ALL=C grep -qzP -- "\\A$pattern\\z"
}

# Prints the log's bytes with CR and LF made visible, for a failure message.
shown_log() { od -An -c "$(log_file)" | tr -s ' ' | tr -d '\n'; }

x_step "with -auto the utility starts monitoring at once"
x_start_program "$program" -auto
killed=$X_LAST_PID
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_run "$watched" 1 5 || fail "the program is not running"
monitored=$(recorded_pids "$watched" | sed -n 1p)

x_step "SIGKILL ends the utility; the monitored program keeps running"
kill -KILL "$killed"
x_wait_exit "$killed" || fail "the utility still runs after SIGKILL"
((X_EXIT_STATUS == 128 + 9)) || fail "the utility ended with status $X_EXIT_STATUS, not by SIGKILL"
# Long enough for a dying utility, or a monitor left behind, to have ended or relaunched it.
sleep 2
kill -0 "$monitored" 2>/dev/null || fail "the monitored program ended with the utility"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the program was started again"

x_step "the log holds the two entries whole, each line ending CR CR LF"
bytes_match "$(log_file)" "$started_entries" || fail "the log is not two whole entries: $(shown_log)"
cp "$(log_file)" "$X_SESSION_DIR/log-before"
before_size=$(stat -c %s "$(log_file)")

x_step "a new utility in the same folder gets the log file: its window appears"
x_start_program "$program"
pid=$X_LAST_PID
main=$(x_wait_window "$main_title") || fail "the new utility showed no main window"
x_running "$pid" || fail "the new utility ended"

x_step "it starts monitoring the same program again and appends to the same file"
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_run "$watched" 2 30 || fail "the program was not started a second time"
wait_for_entry_count 'The application was started successfully.' 2 30 ||
    fail "no second started entry: $(shown_log)"
cmp -s -n "$before_size" "$X_SESSION_DIR/log-before" "$(log_file)" ||
    fail "the earlier bytes of the log changed: $(shown_log)"
bytes_match "$(log_file)" "$started_entries" "$before_size" ||
    fail "the new entries are not two whole entries after the earlier ones: $(shown_log)"

x_step "Escape while monitoring asks first; No keeps the utility monitoring"
x_key "$main" Escape || fail "could not press Escape"
box=$(x_wait_window "$box_title") || fail "Escape asked nothing"
text=$(box_text "$box") || fail "could not read the question"
[[ "$text" == *"Do you want to stop monitoring and close Boltmender?"* ]] ||
    fail "the question reads \"$text\""
x_key "$box" alt+n || fail "could not answer No"
x_wait_window_gone "$box" || fail "the question stayed after No"
x_running "$pid" || fail "the new utility ended after No"
log_entries | grep -qxF "Boltnemder was closed." && fail "No logged the closing entry"

x_step "Escape and Yes end the new utility with status 0 and the closing entry; both runs of the program are alive"
x_key "$main" Escape || fail "could not press Escape"
box=$(x_wait_window "$box_title") || fail "the second Escape asked nothing"
x_key "$box" alt+y || fail "could not answer Yes"
x_wait_exit "$pid" || fail "the new utility still runs after Escape"
wait_for_entry "Boltnemder was closed." 5 || fail "no closing entry"
((X_EXIT_STATUS == 0)) || fail "the new utility ended with status $X_EXIT_STATUS"
for run in $(recorded_pids "$watched"); do
    kill -0 "$run" 2>/dev/null || fail "run $run of the program has ended"
done

echo "PASS: the utility killed while monitoring"
