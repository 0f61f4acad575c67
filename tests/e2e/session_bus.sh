# shellcheck shell=bash
# A private D-Bus session bus for an end-to-end test. Source it after
# utility_helpers.sh; the bus is one of the session's programs, so the
# session's clean-up ends it together with every service it has started.

# Starts a session bus daemon [with its own configuration file] and exports
# DBUS_SESSION_BUS_ADDRESS for the programs started after it.
session_bus_start() {
    local socket="$X_SESSION_DIR/session-bus"
    local -a config=(--session)
    [[ -n "${1:-}" ]] && config=("--config-file=$1")
    x_start_program dbus-daemon "${config[@]}" --nofork --nopidfile --address="unix:path=$socket"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
    local deadline=$((SECONDS + X_TIMEOUT))
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId >/dev/null 2>&1; do
        if ((SECONDS >= deadline)) || ! x_running "$X_LAST_PID"; then
            echo "session_bus_start: the session bus did not answer" >&2
            return 1
        fi
        sleep "$X_POLL"
    done
}

# Waits until <name> has an owner on the session bus [timeout].
session_bus_wait_for_name() {
    local name=$1 timeout=${2:-$X_TIMEOUT}
    local deadline=$((SECONDS + timeout))
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$name" 2>/dev/null | grep -q 'boolean true'; do
        if ((SECONDS >= deadline)); then
            echo "session_bus_wait_for_name: no owner of $name after ${timeout}s" >&2
            return 1
        fi
        sleep "$X_POLL"
    done
}

# Starts dbus-monitor on the session bus with <match rules...>, sets
# monitor_output to the file it writes, and waits until it is on the bus: a
# client like any other, from then on it sees every call.
session_bus_monitor() {
    x_start_program dbus-monitor --session "$@"
    monitor_output=$X_LAST_STDOUT
    x_wait_file_contains "$monitor_output" 'member=NameAcquired' || fail "dbus-monitor did not start"
}
