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

# Closes error box <id>, then the main window <main> of process <pid>, which must end with status 0.
close_box_and_window() {
    x_key "$1" Return || fail "could not close the error box"
    x_wait_window_gone "$1" || fail "the error box stayed open"
    x_key "$2" Escape || fail "could not press Escape"
    x_wait_exit "$3" || fail "the program still runs"
    ((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"
}

x_step "no session bus: a failed relaunch shows its box and logs its entry"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$X_SESSION_DIR/no-bus-here"
watched="$X_SESSION_DIR/lives-once"
write_recorded_program "$watched" "[ -e \"\$0.ran\" ] && exit 0
touch \"\$0.ran\"
sleep 6"
write_profile "$watched"
x_start_program "$program" -auto
pid=$X_LAST_PID
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed relaunch"
text=$(box_text "$box") || fail "could not read the error box"
[[ "$text" == *"Error details: The process was started and then terminated immediately."* ]] ||
    fail "the error box reads \"$text\""
wait_for_entry "Error details: The process was started and then terminated immediately." 5 ||
    fail "the log does not hold the failure"
close_box_and_window "$box" "$main" "$pid"

x_step "a session bus without a notification service: a failed automatic start shows its box"
# The session bus's own configuration less its service folders: nothing can be activated.
config="$X_SESSION_DIR/no-services.conf"
sed -e '/<servicedir>/d' -e '/<standard_session_servicedirs/d' -e '/<includedir>/d' \
    -e '/<include /d' /usr/share/dbus-1/session.conf >"$config"
session_bus_start "$config" || fail "no private session bus"
x_start_program dbus-monitor --session "interface='org.freedesktop.Notifications'" "type='error'"
monitor_output=$X_LAST_STDOUT
deadline=$((SECONDS + X_TIMEOUT))
until grep -q 'member=NameAcquired' "$monitor_output"; do
    ((SECONDS < deadline)) || fail "dbus-monitor did not start"
    sleep "$X_POLL"
done
write_profile ""
x_start_program "$program" -auto
pid=$X_LAST_PID
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed start"
[[ "$(box_text "$box")" == "The command line is empty." ]] || fail "the error box reads otherwise"
wait_for_entry "* ERROR: The command line is empty." 5 || fail "the log does not hold the failure"
# The question was asked and refused by the bus; no notification followed it.
deadline=$((SECONDS + X_TIMEOUT))
until grep -q 'org.freedesktop.DBus.Error.ServiceUnknown' "$monitor_output"; do
    ((SECONDS < deadline)) || fail "the bus did not refuse the call to the notification service"
    sleep "$X_POLL"
done
grep -q 'member=GetCapabilities' "$monitor_output" || fail "no call to the notification service"
! grep -q 'member=Notify' "$monitor_output" || fail "a notification was sent to nobody"
close_box_and_window "$box" "$main" "$pid"

echo "PASS: no notification service"
