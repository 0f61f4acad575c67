#!/usr/bin/env bash
# Without a session bus, or with one that has no notification service, the
# failures are told as before: the error box and the log entry, nothing
# waiting for a notification that cannot be sent.
# Usage: desktop_notification_absent_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=session_bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"
utility_test_start "$@"

x_step "no session bus: a failed relaunch shows its box and logs its entry"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$X_SESSION_DIR/no-bus-here"
watch_program_that_lives_once
start_utility_managed -auto
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_failed_relaunch_box
close_error_box "$box"
close_utility

x_step "a session bus without a notification service: a failed automatic start shows its box"
# The session bus's own configuration less its service folders: nothing can be activated.
config="$X_SESSION_DIR/no-services.conf"
sed -e '/<servicedir>/d' -e '/<standard_session_servicedirs/d' -e '/<includedir>/d' \
    -e '/<include /d' /usr/share/dbus-1/session.conf >"$config"
session_bus_start "$config" || fail "no private session bus"
session_bus_monitor "interface='org.freedesktop.Notifications'" "type='error'"
write_profile ""
start_utility_managed -auto
box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed start"
[[ "$(box_text "$box")" == "The command line is empty." ]] || fail "the error box reads otherwise"
wait_for_entry "* ERROR: The command line is empty." 5 || fail "the log does not hold the failure"
# The question was asked and refused by the bus; no notification followed it.
x_wait_file_contains "$monitor_output" 'org.freedesktop.DBus.Error.ServiceUnknown' ||
    fail "the bus did not refuse the call to the notification service"
grep -q 'member=GetCapabilities' "$monitor_output" || fail "no call to the notification service"
! grep -q 'member=Notify' "$monitor_output" || fail "a notification was sent to nobody"
close_error_box "$box"
close_utility

echo "PASS: no notification service"
