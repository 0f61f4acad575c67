# shellcheck shell=bash
# The machine-wide slots of display sessions: at most X_SESSION_SLOTS sessions
# (Xvfb or weston) run at once, and the others wait for one.
# Part of x_session.sh, which sources it: a test script sources that, not this.

# Waits, without a deadline of its own (the test's time-out bounds it), until
# one of X_SESSION_SLOTS slots is free and holds it until the script exits.
x_take_session_slot() {
    local dir="${TMPDIR:-/tmp}/boltmender-display-slots-$UID" slot waited=0
    mkdir -p "$dir" || return 1
    while :; do
        for ((slot = 0; slot < X_SESSION_SLOTS; slot++)); do
            exec {X__SLOT_FD}>>"$dir/$slot.lock" || return 1
            if flock -n "$X__SLOT_FD"; then
                ((waited)) && echo "display session slot $slot is free after ${waited}s"
                return 0
            fi
            exec {X__SLOT_FD}>&-
        done
        ((waited)) || echo "all $X_SESSION_SLOTS display session slots are taken; waiting for one"
        sleep 1
        waited=$((waited + 1))
    done
}

# Closes the session slot's descriptor in a subshell that is about to run a
# program, so that nothing the session leaves behind holds the slot.
x__drop_slot() { [[ -z "$X__SLOT_FD" ]] || exec {X__SLOT_FD}>&-; }
