#!/usr/bin/env bash
# The Windows program's whole job with "-auto", under Wine on a real X server:
# the window starts minimized and monitoring at once, a program killed by hand
# is started again within 12 seconds, and closing asks first.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

watch_recorded_program

x_step "started with -AUTO (any letter case), the window comes up minimized"
start_windows_utility -AUTO
x_wait_wm_state "$main" Iconic 30 || fail "the window is $(x_wm_state "$main"), not Iconic"
[[ "$(probe iconic "$main_title")" == 1 ]] || fail "the program does not see its window minimized"

x_step "minimized, the window holds no keyboard focus (a focused edit would blink its caret)"
[[ "$(probe focus "$main_title")" == none ]] ||
    fail "control $(probe focus "$main_title") has the focus in the minimized window"

x_step "the log holds the starting and the started entries; the window shows monitoring"
wait_for_entry "Starting the application..." 30 || fail "no starting entry"
wait_for_entry "Command line: $watched_line" 5 || fail "the starting entry names another command line"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_watched_run 1 5 || fail "the program is not running"
x_wait_until 10 "Start and Stop do not show monitoring" shows_monitoring

x_step "the log's entries end as the log has always ended them: CR CR LF"
started_line=$(grep -a "The application was started successfully." "$(log_file)" | od -An -c | tr -s ' ')
[[ "$started_line" == *'\r \r \n'* ]] || fail "the started entry ends otherwise: $started_line"

x_step "the program is killed by hand; within 12 seconds a new instance runs"
kill_watched_run 1 || fail "could not end the watched program"
wait_for_watched_run 2 12 || fail "no new instance within 12 seconds"
wait_for_entry "The termination of the application was detected. The application was restarted successfully." 18 ||
    fail "no restart entry"

x_step "closing the window (a _NET_CLOSE_WINDOW request) asks whether to stop monitoring; No keeps all"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
box=$(x_wait_window "$box_title") || fail "closing asked nothing"
text=$(box_text) || fail "could not read the question"
[[ "$text" == *"Closing Boltmender will cause the monitoring of the application to stop."* &&
    "$text" == *"Do you want to stop monitoring and close Boltmender?"* ]] ||
    fail "the question reads \"$text\""
click_control "$box_title" 7 || fail "could not click No"
x_wait_window_gone "$box" || fail "the question stayed after No"
x_running "$pid" || fail "the program ended after No"
log_holds "Boltnemder was closed." && fail "No logged the closing entry"

x_step "asked again, Yes ends the program with status 0 and the closing entry; the watched program lives on"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
box=$(x_wait_window "$box_title") || fail "closing asked nothing the second time"
click_control "$box_title" 6 || fail "could not click Yes"
x_wait_exit "$pid" || fail "the program still runs after Yes"
((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"
wait_for_entry "Boltnemder was closed." 5 || fail "no closing entry"
watched_run_alive 2 || fail "the watched program ended with the utility"
[[ "$(registry_value "$profile_key" CmdLine)" == "$watched_line" ]] ||
    fail "closing did not save the command line"

echo "PASS: monitoring with -auto under Wine"
