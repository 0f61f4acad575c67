# shellcheck shell=bash
# The session's window manager: openbox, up once it manages a window.
# Part of x_session.sh, which sources it: a test script sources that, not this.

# Starts openbox and waits until it manages windows; a manager that dies on
# the way is started again.
x__start_wm() {
    local deadline=$((SECONDS + X_START_TIMEOUT)) attempt
    for attempt in 1 2 3; do
        (x__drop_slot && exec openbox --sm-disable) >"$X_LOG_DIR/openbox.log" 2>&1 </dev/null &
        X_SESSION_WM_PID=$!
        # openbox names its check window early in its start-up and may then drop
        # a window's request to be mapped; a probe window that it actually
        # manages shows that it has got past that.
        if x_wait_until $((deadline - SECONDS)) "" x__wm_checked_or_gone && x__wm_checked &&
            x__probe_wm "$deadline"; then
            return 0
        fi
        echo "openbox attempt $attempt did not come up:" >&2
        sed 's/^/    /' "$X_LOG_DIR/openbox.log" >&2
        x__terminate "$X_SESSION_WM_PID"
        ((SECONDS < deadline)) || break
    done
    return 1
}

# The window manager is up when the root names a check window that names
# itself, which a stale property of an earlier manager would not.
x__wm_checked() {
    local check
    check=$(x__window_property -root _NET_SUPPORTING_WM_CHECK)
    [[ -n "$check" && "$(x__window_property "-id $check" _NET_SUPPORTING_WM_CHECK)" == "$check" ]]
}

x__wm_checked_or_gone() { x__wm_checked || ! x__alive "$X_SESSION_WM_PID"; }

# Maps a small window until the window manager manages it or <deadline> (in
# SECONDS) passes; asks again every few seconds, since a request that came
# while the manager was still starting may have been dropped.
x__probe_wm() {
    local deadline=$1 probe managed=1
    X__PROBE_ID=""
    (x__drop_slot && exec xev -geometry 8x8+0+0) >/dev/null 2>&1 </dev/null &
    probe=$!
    while ((SECONDS < deadline)) && x__alive "$X_SESSION_WM_PID" && x__alive "$probe"; do
        if x_wait_until 5 "" x__probe_managed; then
            managed=0
            break
        fi
        [[ -n "$X__PROBE_ID" ]] && xdotool windowmap "$X__PROBE_ID" 2>/dev/null
    done
    x__terminate "$probe"
    # The next window must not meet a probe that is still on its way out.
    [[ -n "$X__PROBE_ID" ]] && x_wait_window_gone "$X__PROBE_ID" "$X_START_TIMEOUT" 2>/dev/null
    return "$managed"
}

x__probe_managed() {
    [[ -z "$X__PROBE_ID" ]] &&
        X__PROBE_ID=$(xdotool search --name '^Event Tester$' 2>/dev/null | head -n 1)
    [[ -n "$X__PROBE_ID" && "$(x_wm_state "$X__PROBE_ID")" == Normal ]]
}
