# shellcheck shell=bash
# The session's X server: a private Xvfb on a display number it chooses itself.
# Part of x_session.sh, which sources it: a test script sources that, not this.

# Starts Xvfb on a display it chooses itself. Two servers starting at the same
# moment may still meet on one display number, and the loser exits; it is
# started again, as is a server that exits early for any other reason.
x__start_xvfb() {
    local attempt
    for attempt in 1 2 3 4 5; do
        x__try_xvfb && return 0
        [[ -n "$X_SESSION_SERVER_PID" ]] && x__terminate "$X_SESSION_SERVER_PID"
        X_SESSION_SERVER_PID=""
        echo "Xvfb attempt $attempt did not come up:" >&2
        sed 's/^/    /' "$X_LOG_DIR/Xvfb.log" >&2
        sleep "$attempt"
    done
    return 1
}

x__try_xvfb() {
    local cookie display=""
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    # The server accepts every cookie in its file, whatever display it names, so
    # the cookie can be issued before Xvfb has chosen the display.
    rm -f "$X_SESSION_DIR/displayfd"
    : >"$X_SESSION_DIR/server.auth"
    : >"$X_SESSION_DIR/Xauthority"
    xauth -q -f "$X_SESSION_DIR/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || return 1
    mkfifo "$X_SESSION_DIR/displayfd"
    # Without -noreset the server resets whenever its last client leaves, and a
    # client connecting during the reset fails: the readiness checks below are
    # clients that come and go.
    (x__drop_slot && exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        -auth "$X_SESSION_DIR/server.auth") \
        3>"$X_SESSION_DIR/displayfd" >"$X_LOG_DIR/Xvfb.log" 2>&1 </dev/null &
    X_SESSION_SERVER_PID=$!
    # Xvfb writes the display number once it accepts connections; the read ends
    # early with nothing when Xvfb dies first.
    read -r -t "$X_START_TIMEOUT" display <"$X_SESSION_DIR/displayfd" || true
    [[ "$display" =~ ^[0-9]+$ ]] || return 1
    export DISPLAY=":$display"
    export XAUTHORITY="$X_SESSION_DIR/Xauthority"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || return 1
    x_wait_until "$X_START_TIMEOUT" "" x__display_answers_or_gone && x__display_answers
}

x__display_answers() { xprop -root -len 0 >/dev/null 2>&1; }

x__display_answers_or_gone() { x__display_answers || ! x__alive "$X_SESSION_SERVER_PID"; }
