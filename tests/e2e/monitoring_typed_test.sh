#!/usr/bin/env bash
# A command line typed with real key events, started and stopped with real
# clicks: the log holds each step in order and the program outlives the
# monitoring.
# Usage: monitoring_typed_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watched="$X_SESSION_DIR/My Programs/long running"
mkdir -p "$(dirname "$watched")"
write_recorded_program "$watched" 'exec sleep 600'
trap 'kill_recorded "$watched"; x__cleanup' EXIT
typed="'$watched' --flag"

start_utility
x_screenshot "$main" "$output/idle.png" || fail "no screenshot while idle"

x_step "a command line with quotes and blanks is typed into the field and started"
x_click "$main" "${at_command_line[@]}" || fail "could not click the command line field"
x_type "$main" "$typed" || fail "could not type"
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_run "$watched" 1 5 || fail "the typed program is not running"
x_screenshot "$main" "$output/monitoring-typed.png" || fail "no screenshot while monitoring"

x_step "Stop ends the monitoring; the program keeps running"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
wait_for_entry "The monitoring was stopped successfully." 30 || fail "no stopped entry"
expected=$(printf '%s\n' "Starting the application..." "Command line: $typed" \
    "The application was started successfully." "Stopping monitoring the application..." \
    "The monitoring was stopped successfully.")
[[ "$(log_entries)" == "$expected" ]] || fail "the log holds: $(log_entries)"
kill -0 "$(recorded_pids "$watched" | sed -n 1p)" || fail "the program ended with the monitoring"

close_utility
echo "PASS: typed, started and stopped"
