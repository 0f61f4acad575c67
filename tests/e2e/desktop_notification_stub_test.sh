#!/usr/bin/env bash
# Notification servers of the test's own on a private session bus. One that
# owns the name but never answers holds back neither the box nor the
# notification, which follows a moment later without waiting for the server's
# capabilities. With one that answers, its "Show" button restores the window
# and puts the box in front, and the action of another program's notification
# does nothing.
# Usage: desktop_notification_stub_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=session_bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"
utility_test_start "$@"
server="$(dirname "${BASH_SOURCE[0]}")/stub_notification_server.py"

session_bus_start || fail "no private session bus"
session_bus_monitor "type='method_call',interface='org.freedesktop.Notifications'"

# Starts the stub server as <kind>, then the utility with "-auto" and an empty
# command line; sets stub to the server's pid and box to the error box.
start_with_server() {
    x_start_program /usr/bin/python3 "$server" "$1"
    stub=$X_LAST_PID
    session_bus_wait_for_name org.freedesktop.Notifications || fail "the $1 server did not take the name"
    write_profile ""
    start_utility_managed -auto
    box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed start"
}

x_step "a server that never answers: the box of a failed automatic start, and the notification all the same"
start_with_server silent
[[ "$(box_text "$box")" == "The command line is empty." ]] || fail "the error box reads otherwise"
x_wait_file_contains "$monitor_output" 'member=Notify' || fail "no notification was sent to the silent server"
grep -q 'member=GetCapabilities' "$monitor_output" || fail "the capabilities were not asked for"
grep -A1 'member=Notify' "$monitor_output" | grep -q 'Boltmender Utility' || fail "the notification is not ours"
close_error_box "$box"
close_utility
kill "$stub"
x_wait_exit "$stub" || fail "the silent server still runs"

x_step "a server that answers: its \"Show\" button restores the window and the box; another notification's action does nothing"
start_with_server answering
x_wait_until "$X_TIMEOUT" "not two Notify calls" test "$(grep -c 'member=Notify' "$monitor_output")" == 2
grep -q 'string "show"' "$monitor_output" || fail "the notification offers no \"Show\" button"
# The failed start shows the window with its box; minimized by hand, both go.
xdotool windowminimize "$main"
x_wait_wm_state "$main" Iconic || fail "the window was not minimized"
kill -USR1 "$stub"
# Nothing to wait for but the absence of a change: a moment for it to show.
! x_wait_wm_state "$main" Normal 3 2>/dev/null || fail "another notification's action restored the window"
kill -USR2 "$stub"
x_wait_wm_state "$main" Normal || fail "the \"Show\" button did not restore the window"
x_wait_until "$X_TIMEOUT" "the box is not the active window after \"Show\"" \
    test "$(xdotool getactivewindow 2>/dev/null)" == "$box"
close_error_box "$box"
close_utility

echo "PASS: notification servers that hang, and actions"
