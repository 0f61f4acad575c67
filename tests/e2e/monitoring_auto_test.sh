#!/usr/bin/env bash
# The whole job with "-auto", on a real X server with a window manager: the
# window starts minimized and monitoring at once, a program killed by hand is
# started again, and closing through the window manager asks first. The
# profile's line holds a byte that is not UTF-8, which the program receives.
# Usage: monitoring_auto_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program
write_recorded_program "$watched" 'printf "%s" "$1" >"$0.argument"
exec sleep 600'
latin1=$'caf\xe9'
write_profile "$watched $latin1"
profile="$XDG_CONFIG_HOME/Fenwyk/Boltmender.conf"
touch -d @0 "$profile"

x_step "started with -AUTO (any letter case), the window comes up minimized (WM_STATE Iconic)"
start_utility_minimized -AUTO

x_step "within ten seconds the log holds the starting and the started entries"
wait_for_entry "Starting the application..." 10 || fail "no starting entry"
wait_for_entry "The application was started successfully." 10 || fail "no started entry"
LC_ALL=C grep -aqxF "Command line: $watched $latin1"$'\r\r' "$(log_file)" ||
    fail "the starting entry names another command line: $(grep -a 'Command line:' "$(log_file)" | od -c)"
wait_for_run "$watched" 1 5 || fail "the program is not running"

x_step "the program receives the profile's bytes unchanged"
x_wait_until 5 "no argument recorded" test -e "$watched.argument"
cmp -s "$watched.argument" <(printf '%s' "$latin1") ||
    fail "the program received $(od -An -c "$watched.argument")"

x_step "the program is killed by hand; within 12 seconds a new instance runs"
kill -KILL "$(recorded_pids "$watched" | sed -n 1p)"
wait_for_run "$watched" 2 12 || fail "no new instance within 12 seconds"

x_step "within 18 seconds the log holds the termination entry followed by the restart"
wait_for_entry "The termination of the application was detected. The application was restarted successfully." 18 ||
    fail "no restart entry within 18 seconds"

x_step "the window manager's close command (a _NET_CLOSE_WINDOW request) asks whether to stop monitoring"
x_activate "$main" || fail "the minimized window could not be restored"
x_wait_wm_state "$main" Normal || fail "the window did not return to Normal"
x_screenshot "$main" "$output/monitoring.png" || fail "no screenshot while monitoring"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
box=$(x_wait_window "$box_title") || fail "closing asked nothing"
text=$(box_text "$box") || fail "could not read the question"
[[ "$text" == *"Closing Boltmender will cause the monitoring of the application to stop."* &&
    "$text" == *"Do you want to stop monitoring and close Boltmender?"* ]] ||
    fail "the question reads \"$text\""

x_step "Yes ends the program with status 0 and the closing entry; the watched program keeps running"
x_key "$box" alt+y || fail "could not answer Yes"
x_wait_exit "$pid" || fail "the program still runs after Yes"
((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"
wait_for_entry "Boltnemder was closed." 5 || fail "no closing entry"
kill -0 "$(recorded_pids "$watched" | sed -n 2p)" || fail "the watched program ended with the utility"
(($(stat -c %Y "$profile") > 0)) || fail "closing did not save the settings"
LC_ALL=C grep -aqxF "CmdLine=$watched $latin1" "$profile" ||
    fail "closing changed the line: $(grep -a CmdLine= "$profile" | od -c)"

echo "PASS: monitoring with -auto"
