# shellcheck shell=bash
# Real input through XTEST: the pointer's clicks, the active window, keys and text.
# Part of x_session.sh, which sources it: a test script sources that, not this.

# Clicks mouse [button] (default 1) at fractions <fx> <fy> (like 0.5 or 220/282) of window <id>'s width and height.
x_click() {
    local id=$1 fx=$2 fy=$3 button=${4:-1}
    local x y width height px py under
    read -r x y width height < <(x_geometry "$id") || {
        echo "x_click: window $id has no geometry" >&2
        return 1
    }
    px=$(x__fraction_of "$fx" "$width") && py=$(x__fraction_of "$fy" "$height") || return 1
    # Real pointer motion and button events through XTEST; `click --window`
    # would send synthetic events, which programs may treat differently.
    local -A pointer=()
    x__pointer pointer
    if [[ "${pointer[X]:-}" != $((x + px)) || "${pointer[Y]:-}" != $((y + py)) ]]; then
        # --sync waits for the motion to arrive; it would wait for ever if the
        # pointer were already there, hence the check above and the time-out.
        timeout "$X_TIMEOUT" xdotool mousemove --sync $((x + px)) $((y + py)) || return 1
        x__pointer pointer
    fi
    under=${pointer[WINDOW]:-}
    # xdotool names the top-level window under the pointer, which is the frame
    # around the window when a window manager has put one there.
    if ! x__is_self_or_ancestor "$under" "$id"; then
        echo "x_click: the pointer is over window $under, not over window $id" >&2
        return 1
    fi
    xdotool click "$button"
}

# Makes window <id> the active window with the keyboard focus [timeout].
x_activate() {
    local id=$1 timeout=${2:-$X_TIMEOUT}
    X_POLL=0.1 x_wait_until "$timeout" "x_activate: window $id did not become active" \
        x__activated "$id"
}

# True when window <id> is active and has the focus; otherwise asks the window
# manager again, since an earlier request may have come while the window was
# still being mapped.
x__activated() {
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" &&
        "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]] && return 0
    xdotool windowactivate "$1" 2>/dev/null || true
    return 1
}

# Presses keys (xdotool names like Escape, ctrl+a) through XTEST, into whichever window has the input now.
x_press_keys() { xdotool key --delay 30 "$@"; }

# Activates window <id>, then presses keys into it (see x_press_keys).
x_key() {
    local id=$1
    shift
    x_activate "$id" && x_press_keys "$@"
}

# Activates window <id>, then types <text> into it through XTEST.
x_type() {
    x_activate "$1" && xdotool type --delay 30 -- "$2"
}

# Fills associative array <name> with X, Y, SCREEN and WINDOW (the client window under the pointer).
# shellcheck disable=SC2034  # fills the caller's array through the name reference
x__pointer() {
    local -n into=$1
    local key value
    while IFS='=' read -r key value; do
        [[ -n "$key" ]] && into["$key"]=$value
    done < <(xdotool getmouselocation --shell 2>/dev/null)
    return 0
}

# True when window <ancestor> is window <id> or one of the windows it lies in.
x__is_self_or_ancestor() {
    local ancestor=$1 id=$2 root parent
    [[ -n "$ancestor" ]] || return 1
    root=$(x__root_id)
    while [[ -n "$id" && "$id" != "$root" ]]; do
        [[ "$id" == "$ancestor" ]] && return 0
        parent=$(xwininfo -id "$id" -children 2>/dev/null |
            sed -n 's/.*Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p') || return 1
        [[ -n "$parent" ]] || return 1
        id=$(printf '%d' "$parent")
    done
    return 1
}

# Pixels of <fraction> (0.5 or 220/282) of <length>, rounded.
x__fraction_of() {
    awk -v f="$1" -v len="$2" 'BEGIN {
        n = split(f, part, "/")
        value = (n == 2) ? part[1] / part[2] : f + 0
        if (value < 0 || value > 1) exit 1
        printf "%d\n", value * len + 0.5
    }' || {
        echo "x_click: $1 is not a fraction between 0 and 1" >&2
        return 1
    }
}
