#!/usr/bin/env bash
# Failures while minimized reach the desktop too: a failed relaunch and a
# failed automatic start each send one critical notification to a real
# notification server (dunst) on a private session bus, besides the error box
# and the log entry, which stay as they are. A monitor of the bus records the
# call as it was sent; dunst's own history shows what the server took.
# Choosing the notification (dunstctl action) restores the window and puts the
# box in front.
# Usage: desktop_notification_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=session_bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"
utility_test_start "$@"

# The hint names the desktop entry that the package installs, whose name the
# window's class carries too.
desktop_entry=$(sed -n 's/^StartupWMClass=//p' "$(dirname "${BASH_SOURCE[0]}")"/../../res/boltmender.desktop)
[[ -n "$desktop_entry" ]] || fail "res/boltmender.desktop names no StartupWMClass"

session_bus_start || fail "no private session bus"
session_bus_monitor "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    "type='signal',interface='org.freedesktop.Notifications',member='ActionInvoked'"
x_start_program dunst
session_bus_wait_for_name org.freedesktop.Notifications || fail "dunst did not take the notification service"

# Prints the arguments of Notify call <n> (1 for the first) as dbus-monitor
# shows them, blanks squeezed, each hint on one line "hint KEY VALUE" after the
# others, sorted, since a dictionary has no order.
notify_call() {
    local call
    call=$(awk -v wanted="$1" '
        /^(method call|method return|signal|error)/ { inside = /member=Notify/ && ++seen == wanted; next }
        !inside { next }
        { $1 = $1 }
        $0 == "dict entry(" { entry = "hint"; next }
        entry != "" && $0 == ")" { print entry; entry = ""; next }
        entry != "" { sub(/^(string|variant) /, ""); entry = entry " " $0; next }
        { print }' "$monitor_output")
    grep -v '^hint ' <<<"$call" || true
    grep '^hint ' <<<"$call" | LC_ALL=C sort || true
}

# Waits until the bus has carried <n> Notify calls.
wait_for_notify_calls() {
    local count=$1 deadline=$((SECONDS + X_TIMEOUT))
    until (($(grep -c 'member=Notify' "$monitor_output" || true) >= count)); do
        if ((SECONDS >= deadline)); then
            echo "wait_for_notify_calls: $(grep -c 'member=Notify' "$monitor_output" || true) Notify calls, not $count" >&2
            return 1
        fi
        sleep "$X_POLL"
    done
}

# Checks Notify call <n>: the program's summary, icon, urgency and desktop entry, and body <body>.
check_notify_call() {
    local call expected
    call=$(notify_call "$1")
    expected=$(printf '%s\n' 'string "Boltmender Utility"' 'uint32 0' 'string "boltmender"' \
        'string "Boltmender Utility"' "string \"$2\"" 'array [' 'string "default"' 'string "Show"' \
        'string "show"' 'string "Show"' ']' 'array [' ']' 'int32 -1' \
        "hint \"desktop-entry\" string \"$desktop_entry\"" 'hint "urgency" byte 2')
    [[ "$call" == "$expected" ]] || {
        echo "Notify call $1 was:" >&2
        printf '%s\n' "$call" >&2
        echo "expected:" >&2
        printf '%s\n' "$expected" >&2
        return 1
    }
}

# Prints "summary|body|timeout" of each notification in dunst's history, newest first.
dunst_history() {
    dunstctl history | /usr/bin/python3 -c '
import json, sys
for entry in json.load(sys.stdin)["data"][0]:
    print("%s|%s|%s" % (entry["summary"]["data"], entry["body"]["data"], entry["timeout"]["data"]))'
}

x_step "a failed relaunch while minimized: the box, the entry and one notification"
watch_program_that_lives_once
start_utility_managed -auto
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
x_wait_wm_state "$main" Iconic || fail "the window is not minimized while it monitors"
wait_for_failed_relaunch_box
relaunch_body="The termination of the application was detected. WARNING! An error occured during the attempt to restart the application. The monitoring will be stopped. Error details: The process was started and then terminated immediately."
wait_for_notify_calls 1 || fail "no notification was sent"
check_notify_call 1 "$relaunch_body" || fail "the notification of the failed relaunch is not as sent"
[[ "$(dunstctl count displayed)" == 1 ]] || fail "dunst shows $(dunstctl count displayed) notifications, not 1"
x_screenshot "$(x__root_id)" "$output/desktop-notification.png" || fail "no screenshot of the screen"

x_step "our notification chosen: the window is restored and the box is in front of it, active"
x_start_program xmessage -title other -center "something else"
other=$(x_wait_window "other" 20) || fail "no other window"
x_activate "$other" || fail "could not activate the other window"
dunstctl action 0
x_wait_wm_state "$main" Normal || fail "choosing the notification did not restore the window"
x_wait_until "$X_TIMEOUT" "the box is not the active window after the notification was chosen" \
    test "$(xdotool getactivewindow 2>/dev/null)" == "$box"
# Bottom to top, in decimal like the ids xdotool gives.
stacking=$(for id in $(xprop -root _NET_CLIENT_LIST_STACKING | cut -d'#' -f2 | tr -d ','); do
    printf '%d\n' "$id"
done)
main_at=$(grep -nx "$main" <<<"$stacking" | cut -d: -f1)
box_at=$(grep -nx "$box" <<<"$stacking" | cut -d: -f1)
((main_at > 0 && box_at > main_at)) || fail "the box is not above the window:" $stacking
x_screenshot "$(x__root_id)" "$output/desktop-notification-chosen.png" || fail "no screenshot of the screen"
close_error_box "$box"
close_utility
# A critical notification stays until it is dismissed; dismissed, it is in the history.
dunstctl close-all
x_wait_until "$X_TIMEOUT" "dunst's history does not hold it" test "$(dunstctl count history)" == 1
[[ "$(dunst_history)" == "Boltmender Utility|$relaunch_body|0" ]] ||
    fail "dunst took the notification as \"$(dunst_history)\""

x_step "a failed automatic start: the body's markup characters are escaped for dunst"
write_profile "$watched | tee"
start_utility_managed -auto
box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed start"
refusal="The command line contains a character that is allowed only inside quotes: | & ; < > ( ) { } or a line break. No shell is run to interpret it."
wait_for_entry "* ERROR: $refusal" 5 || fail "the log does not hold the failure"
wait_for_notify_calls 2 || fail "no notification of the failed start was sent"
escaped=$(printf '%s' "$refusal" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
check_notify_call 2 "$escaped" || fail "the notification of the failed start is not as sent"
close_error_box "$box"
close_utility

x_step "a failed start with the window shown sends nothing"
start_utility_managed
x_click "$main" "${at_start[@]}" || fail "could not click Start"
box=$(x_wait_window "$box_title" 40) || fail "no error box after the failed start"
close_error_box "$box"
close_utility
(($(grep -c 'member=Notify' "$monitor_output") == 2)) || fail "a notification was sent for a shown window"

echo "PASS: desktop notifications"
