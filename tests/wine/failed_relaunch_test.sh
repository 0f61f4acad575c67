#!/usr/bin/env bash
# A relaunch that fails, under Wine: the program's file is gone when it has to
# be started again, and the window says so in a box and in the log, then
# returns to idle.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

watch_recorded_program

x_step "Start and monitor, clicked with the mouse, starts the program from the profile's command line"
start_windows_utility
x_wait_until 30 "the command line was not loaded" \
    eval '[[ "$(probe text "$main_title" "$id_command_line")" == "$watched_line" ]]'
click_control "$main_title" "$id_start" || fail "could not click Start"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
x_wait_until 10 "Start and Stop do not show monitoring" shows_monitoring

x_step "the program's file is removed and the program ends; the relaunch fails with a box and an entry"
rm -f "$watched"
kill_watched_run 1 || fail "could not end the watched program"
box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed relaunch"
text=$(box_text) || fail "could not read the error box"
[[ "$text" == *"WARNING! An error occured during the attempt to restart the application."* &&
    "$text" == *"Error details: "* ]] || fail "the error box reads \"$text\""
wait_for_entry "WARNING! An error occured during the attempt to restart the application. The monitoring will be stopped." 5 ||
    fail "the log does not hold the failure"
# The program named, in the system's own words for the missing file, with the line end they bring.
grep -aq $'^Error details: C:.Program Files.Bolt Mender.watched.exe: .*\r\r$' "$(log_file)" ||
    fail "the failure's details read otherwise: $(grep -a 'Error details' "$(log_file)" | od -c | tail -3)"

x_step "once the box is closed the window is idle again"
click_control "$box_title" 2 || click_control "$box_title" 1 || fail "could not close the box"
x_wait_window_gone "$box" || fail "the box stayed open"
x_wait_until 10 "Start and Stop do not show idle" shows_idle

x_step "Escape ends the idle program with status 0"
x_key "$main" Escape || fail "could not press Escape"
x_wait_exit "$pid" || fail "the program still runs"
((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"

echo "PASS: a failed relaunch under Wine"
