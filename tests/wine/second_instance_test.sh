#!/usr/bin/env bash
# Two copies in one working folder, under Wine: the second cannot open the log,
# which the first holds with writing denied to others, says so and ends; the
# first goes on.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

x_step "the first copy runs and holds the log"
start_windows_utility
first=$pid
first_main=$main
[[ -e "$(log_file)" ]] || fail "the first copy made no log"
bytes_before=$(wc -c <"$(log_file)")

x_step "a second copy in the same folder reports the log in use and ends with a failure status"
x_start_program wine "$program"
second=$X_LAST_PID
box=$(x_wait_window "$box_title" 60) || fail "the second copy said nothing"
text=$(box_text) || fail "could not read the box"
[[ "$text" == *'"Boltmender.log"'*"in use by another program"* ]] || fail "the box reads \"$text\""
click_control "$box_title" 2 || click_control "$box_title" 1 || fail "could not close the box"
x_wait_exit "$second" || fail "the second copy still runs"
((X_EXIT_STATUS != 0)) || fail "the second copy ended with status 0"

x_step "the first copy still runs, its log unchanged"
x_running "$first" || fail "the first copy ended"
[[ "$(wc -c <"$(log_file)")" == "$bytes_before" ]] || fail "the log changed"
pid=$first
main=$first_main
close_utility

echo "PASS: a second copy under Wine"
