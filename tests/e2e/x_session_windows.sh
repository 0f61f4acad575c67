# shellcheck shell=bash
# The session's windows as the X server has them: found by title or process,
# their state, properties and geometry, and pictures of them.
# Part of x_session.sh, which sources it: a test script sources that, not this.

# Prints the id of the one viewable window titled exactly <title> once it exists [timeout].
x_wait_window() { x__wait_for_one "${2:-$X_TIMEOUT}" "viewable windows" x__one_viewable_window "$1"; }

# Prints the id that <finder> <title> puts in X__FOUND once it finds exactly one
# window; after <timeout> seconds says how many <what> it found instead.
x__wait_for_one() {
    local timeout=$1 what=$2 finder=$3 title=$4
    if ! x_wait_until "$timeout" "" "$finder" "$title"; then
        echo "${FUNCNAME[1]}: ${#X__FOUND[@]} $what titled \"$title\" after ${timeout}s" >&2
        return 1
    fi
    echo "${X__FOUND[0]}"
}

# Sets X__FOUND to the viewable windows titled exactly <title>; true when there is one.
x__one_viewable_window() {
    local pattern
    pattern="^$(x__regex_escape "$1")\$"
    # xdotool matches case-insensitively, hence the exact comparison after it.
    # shellcheck disable=SC2046  # one id a word
    x__one_titled "$1" $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null)
}

# Sets X__FOUND to those of windows <ids...> titled exactly <title>, in decimal; true when there is one.
x__one_titled() {
    local title=$1 id
    shift
    X__FOUND=()
    for id in "$@"; do
        [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$title" ]] && X__FOUND+=("$((id))")
    done
    ((${#X__FOUND[@]} == 1))
}

# Prints the id of a viewable override-redirect window (a popup menu) of process <pid> [timeout].
x_wait_popup() {
    local pid=$1 timeout=${2:-$X_TIMEOUT}
    x_wait_until "$timeout" "x_wait_popup: no popup window of process $pid" x__popup_of "$pid" ||
        return 1
    echo "${X__FOUND[0]}"
}

# Sets X__FOUND to a viewable popup window of process <pid>; true when there is one.
x__popup_of() {
    local pid=$1 candidate
    X__FOUND=()
    # Popups are not managed, so they stay direct children of the root window.
    for candidate in $(xdotool search --onlyvisible --maxdepth 1 --class '' 2>/dev/null); do
        if xwininfo -id "$candidate" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            [[ "$(x__cardinal "$candidate" _NET_WM_PID)" == "$pid" ]]; then
            X__FOUND=("$candidate")
            return 0
        fi
    done
    return 1
}

# Waits until window <id> is destroyed or no longer viewable [timeout].
x_wait_window_gone() {
    local id=$1 timeout=${2:-$X_TIMEOUT}
    x_wait_until "$timeout" "x_wait_window_gone: window $id still viewable" x__not_viewable "$id"
}

x__not_viewable() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Prints window <id>'s WM_STATE: Normal, Iconic or Withdrawn (also when the property is missing).
x_wm_state() {
    local state
    state=$(xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p') || true
    echo "${state:-Withdrawn}"
}

# Waits until window <id>'s WM_STATE is <state> [timeout].
x_wait_wm_state() {
    local id=$1 wanted=$2 timeout=${3:-$X_TIMEOUT}
    x_wait_until "$timeout" "" x__wm_state_is "$id" "$wanted" && return 0
    echo "x_wait_wm_state: window $id is $(x_wm_state "$id"), not $wanted, after ${timeout}s" >&2
    return 1
}

x__wm_state_is() { [[ "$(x_wm_state "$1")" == "$2" ]]; }

# Prints one line per image in window <id>'s _NET_WM_ICON: "WIDTHxHEIGHT VISIBLE_PIXELS" (pixels with alpha > 0)
# and, given [argb] as a number, a third column: how many pixels are exactly that colour.
x_icon_sizes() {
    xprop -len 4000000 -id "$1" -notype 32c _NET_WM_ICON 2>/dev/null | awk -v argb="${2:-}" '
        { text = text $0 }
        END {
            if (text !~ /=/) exit
            sub(/^[^=]*= */, "", text)
            n = split(text, value, /, */)
            for (i = 1; i + 1 <= n; ) {
                width = value[i]; height = value[i + 1]; i += 2
                visible = 0; same = 0
                for (end = i + width * height; i < end && i <= n; i++) {
                    if (value[i] >= 16777216) visible++
                    if (argb != "" && value[i] == argb + 0) same++
                }
                if (argb == "") printf "%dx%d %d\n", width, height, visible
                else printf "%dx%d %d %d\n", width, height, visible, same
            }
        }'
}

# Prints window <id>'s _NET_WM_WINDOW_TYPE atoms, most preferred first, separated by blanks.
x_window_type() {
    xprop -id "$1" -notype _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/^_NET_WM_WINDOW_TYPE = //p' |
        sed 's/, */ /g'
}

# Prints the process id that window <id> gives in _NET_WM_PID, or nothing.
x_window_pid() { x__cardinal "$1" _NET_WM_PID; }

# Prints the id of the window that window <id> is WM_TRANSIENT_FOR, or nothing when it is not transient.
x_transient_for() {
    local hex
    hex=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null |
        sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p') || true
    [[ -n "$hex" ]] && printf '%d\n' "$hex"
    return 0
}

# Prints "X Y WIDTH HEIGHT" of window <id>'s own area (without the frame), X and Y on the screen.
x_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk -F: '
        /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
        END { if (w == "") exit 1; printf "%d %d %d %d\n", x, y, w, h }'
}

# Prints the child of the root window that holds window <id>: its frame, under a window manager.
x_toplevel() {
    local id=$1 root parent
    root=$(x__root_id)
    while :; do
        parent=$(xwininfo -id "$id" -children 2>/dev/null |
            sed -n 's/.*Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p') || return 1
        [[ -n "$parent" ]] || return 1
        parent=$(printf '%d' "$parent")
        if [[ "$parent" == "$root" ]]; then
            echo "$id"
            return 0
        fi
        id=$parent
    done
}

# Saves window <id> as PNG <file> once its content has stopped changing; [--frame] includes the decorations.
x_screenshot() {
    local id=$1 file=$2 frame=()
    [[ "${3:-}" == --frame ]] && frame=(-frame)
    X__SHOT="$X_SESSION_DIR/shot.png" X__PREVIOUS_SHOT=""
    # A window is viewable before the program has painted it: take pictures until
    # two in a row agree and show more than one colour.
    X_POLL=0.2 x_wait_until "$X_TIMEOUT" "x_screenshot: window $id did not settle into a picture" \
        x__settled_shot "$id" "${frame[@]}" || return 1
    mkdir -p "$(dirname "$file")"
    mv "$X__SHOT" "$file"
}

# Takes a picture of window <id> [-frame] into X__SHOT; true when it agrees with
# the one before (X__PREVIOUS_SHOT) and shows more than one colour.
x__settled_shot() {
    local id=$1 current
    shift
    import -silent "$@" -window "$id" "png:$X__SHOT" 2>/dev/null || return 1
    current=$(x__pixel_hash "$X__SHOT")
    if [[ -n "$current" && "$current" == "$X__PREVIOUS_SHOT" ]] &&
        (($(identify -format '%k' "$X__SHOT" 2>/dev/null || echo 0) > 1)); then
        return 0
    fi
    X__PREVIOUS_SHOT=$current
    return 1
}

# Prints one line per managed or popup window: id, WM_STATE, window type, geometry and title.
x_list_windows() {
    local id
    local -a ids
    read -r -a ids < <(xprop -root _NET_CLIENT_LIST 2>/dev/null |
        sed -n 's/.*window id # //p' | tr -d ',') || true
    for id in $(xdotool search --onlyvisible --maxdepth 1 --class '' 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && ids+=("$id")
    done
    for id in "${ids[@]}"; do
        printf '  %d %s [%s] (%s) "%s"\n' "$id" "$(x_wm_state "$id")" "$(x_window_type "$id")" \
            "$(x_geometry "$id")" "$(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# Prints a WINDOW property as a decimal id; $1 is "-root" or "-id N".
x__window_property() {
    local hex
    # shellcheck disable=SC2086
    hex=$(xprop $1 "$2" 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
    [[ -n "$hex" ]] && printf '%d\n' "$hex"
    return 0
}

x__root_id() {
    printf '%d\n' "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')"
}

x__cardinal() {
    xprop -id "$1" -notype "$2" 2>/dev/null | sed -n "s/^$2 = \([0-9]*\).*/\1/p"
}

x__regex_escape() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

x__pixel_hash() { convert "$1" rgba:- 2>/dev/null | md5sum | cut -d' ' -f1; }
