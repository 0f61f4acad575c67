#!/usr/bin/env bash
# The Windows window's own loops under Wine, driven with real input: the file
# dialog fills the field, input during a command's wait is dropped rather than
# kept for later, a relaunch is logged while one of our boxes waits for an
# answer, and Escape in the log box asks before it leaves the program unwatched.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

readonly id_event_log=1000
readonly id_browse=1002

watch_recorded_program
start_windows_utility

x_step "Browse: the chosen program's path, which holds blanks, replaces the field, quoted"
click_control "$main_title" "$id_browse" || fail "could not click Browse..."
open_dialog=$(x_wait_window "Open") || fail "Browse... opened no file dialog"
x_type "$open_dialog" "$(windows_path "$watched")" || fail "could not type the file name"
x_key "$open_dialog" Return || fail "could not confirm the file dialog"
x_wait_window_gone "$open_dialog" || fail "the file dialog stayed open"
x_wait_until 10 "the field does not hold the quoted path" \
    eval '[[ "$(probe text "$main_title" "$id_command_line")" == "\"$(windows_path "$watched")\"" ]]'

x_step "the field typed over with the watched program's whole line"
click_control "$main_title" "$id_command_line" || fail "could not click the field"
x_key "$main" End shift+Home || fail "could not select the field's text"
x_type "$main" "$watched_line" || fail "could not type"
x_wait_until 10 "the field does not hold the typed line" \
    eval '[[ "$(probe text "$main_title" "$id_command_line")" == "$watched_line" ]]'

x_step "during the five-second wait, Escape, a close request and Save settings come to nothing"
click_control "$main_title" "$id_start" || fail "could not click Start and monitor"
wait_for_entry "Command line: $watched_line" 30 || fail "no starting entry"
log_holds "The application was started successfully." && fail "the wait was over too soon to test"
x_key "$main" Escape || fail "could not press Escape"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
click_control "$main_title" "$id_save_settings" || fail "could not click Save settings"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
x_wait_until 10 "Start and Stop do not show monitoring" shows_monitoring
# Whatever was kept for later would have come by now.
sleep 2
probe windows | cut -f2 | grep -qxF "$box_title" && fail "input given during the wait asked a question after it"
x_running "$pid" || fail "the program ended"
registry_value "$profile_key" AutoStart >/dev/null && fail "the click on Save settings was kept and saved"

x_step "while the close question waits for an answer, a relaunch is logged at once"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
box=$(x_wait_window "$box_title") || fail "closing asked nothing"
kill_watched_run 1 || fail "could not end the watched program"
wait_for_watched_run 2 30 || fail "no new instance"
wait_for_entry "The termination of the application was detected. The application was restarted successfully." 18 ||
    fail "the relaunch was not logged while the box was open"
click_control "$box_title" 7 || fail "could not click No"
x_wait_window_gone "$box" || fail "the question stayed after No"

x_step "Escape with the focus in the log box asks too; Yes ends without saving"
click_control "$main_title" "$id_event_log" || fail "could not click the log box"
x_key "$main" Escape || fail "could not press Escape"
box=$(x_wait_window "$box_title") || fail "Escape in the log box asked nothing"
click_control "$box_title" 6 || fail "could not click Yes"
x_wait_exit "$pid" || fail "the program still runs after Yes"
((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"
wait_for_entry "Boltnemder was closed." 5 || fail "no closing entry"
registry_value "$profile_key" AutoStart >/dev/null && fail "Escape saved the settings"
watched_run_alive 2 || fail "the watched program ended with the utility"

echo "PASS: the Windows window's own loops under Wine"
