# shellcheck shell=bash
# End-to-end tests on a real X server: source this file from a bash test script,
# then call x_session_start. It runs a private Xvfb (display number chosen by
# Xvfb itself, so that tests can run side by side) with openbox, a private HOME
# and working folder, and removes all of it when the script exits. A session
# first waits for one of a machine-wide number of slots (X_SESSION_SLOTS), so
# that many tests at once queue rather than starve each other.
#
# Helpers return non-zero on a time-out or a mismatch and say why on stderr, so
# that a test writes `id=$(x_wait_window "Title") || fail "no window"`. Call
# x_start_program, x_wait_exit and fail from the script's own shell, not inside
# $(...): they keep state in shell variables. Window ids are printed in decimal.

# Seconds for every wait unless the caller passes its own; generous, because a
# busy two-core CI machine may take many seconds to start a Qt program.
: "${X_TIMEOUT:=60}"
# Seconds between two looks at a condition.
: "${X_POLL:=0.05}"
# Seconds for the X server and the window manager to come up: a loaded machine
# (ctest -j 30 on two cores) may take minutes, and only a hang should fail here.
: "${X_START_TIMEOUT:=300}"
# How many display sessions (Xvfb or weston) may run at once on this machine;
# the others wait for a slot. Every session holds a Qt program and its own
# server, so more than one a core only makes all of them slow.
: "${X_SESSION_SLOTS:=$(($(nproc 2>/dev/null || echo 2) > 2 ? $(nproc) : 2))}"

X_SESSION_DIR=""
X_WORK_DIR=""
X_LOG_DIR=""
X_ARTIFACT_DIR=""
# The display server (Xvfb, or weston for a Wayland session) and the window manager.
X_SESSION_SERVER_PID=""
X_SESSION_WM_PID=""
# The descriptor of the held session slot's lock file; children do not keep it.
X__SLOT_FD=""
# Every program started, its log name, and its exit status once known.
X_PROGRAM_PIDS=()
X_PROGRAM_NAMES=()
X_PROGRAM_STATUS=()
# Every process started in the session carries X_SESSION_MARK=<this value> in
# its environment. Process ids are reused, quickly on a busy machine, so the
# session ends and watches only processes that carry it.
X__MARK=""
X_LAST_PID=""
X_LAST_STDOUT=""
X_LAST_STDERR=""
X_EXIT_STATUS=""

# Prints a line saying what the test checks next.
x_step() { echo "check: $*"; }

# Runs <command...> in this shell every X_POLL seconds until it succeeds; after
# <timeout> seconds says "<description> after <timeout>s" on stderr (nothing for
# an empty description) and returns 1. `X_POLL=<s> x_wait_until ...` pauses <s>.
x_wait_until() {
    local timeout=$1 description=$2
    shift 2
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            [[ -n "$description" ]] && echo "$description after ${timeout}s" >&2
            return 1
        fi
        sleep "$X_POLL"
    done
}

# Prints the message, what is on the screen and the programs' stderr, then ends the test with status 1.
fail() {
    set +e
    {
        echo "FAIL: $*"
        x__dump_context
    } >&2
    exit 1
}

# Starts Xvfb and openbox and sets DISPLAY, HOME, XDG_* and X_WORK_DIR; [artifact folder] receives the screen and logs on failure.
x_session_start() {
    x__prepare_session "${1:-}" || fail "could not make the session's folders"
    export QT_QPA_PLATFORM=xcb

    x_take_session_slot || fail "no display session slot"
    x__start_xvfb || fail "Xvfb did not start"
    x__start_wm || fail "openbox did not start"
}

# What every display session needs before its server: the private folders and
# environment, the clean-up at exit; [artifact folder] as for x_session_start.
x__prepare_session() {
    X_ARTIFACT_DIR="${1:-}"
    # Only the private server may ever be reached, never the user's own.
    unset DISPLAY XAUTHORITY
    X_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/x_session.XXXXXX") || return 1
    trap x__cleanup EXIT
    # Without these the EXIT trap would not run when ctest or a user interrupts.
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP

    X_WORK_DIR="$X_SESSION_DIR/work"
    X_LOG_DIR="$X_SESSION_DIR/logs"
    mkdir -p "$X_WORK_DIR" "$X_LOG_DIR" "$X_SESSION_DIR/home/.config" "$X_SESSION_DIR/home/.cache" \
        "$X_SESSION_DIR/home/.local/share" "$X_SESSION_DIR/home/.local/state" "$X_SESSION_DIR/runtime"
    chmod 0700 "$X_SESSION_DIR/runtime"
    X__MARK=$X_SESSION_DIR
    export X_SESSION_MARK=$X__MARK
    export HOME="$X_SESSION_DIR/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_DATA_HOME="$HOME/.local/share"
    export XDG_STATE_HOME="$HOME/.local/state"
    export XDG_RUNTIME_DIR="$X_SESSION_DIR/runtime"
    # Nothing of the user's desktop session may reach the programs under test:
    # no session manager, no session bus, no desktop-specific Qt theme.
    unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
        XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION QT_QPA_PLATFORMTHEME \
        QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
        QT_FONT_DPI QT_ENABLE_HIGHDPI_SCALING
    export NO_AT_BRIDGE=1
}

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

# Starts a program in X_WORK_DIR with output to log files; sets X_LAST_PID, X_LAST_STDOUT and X_LAST_STDERR.
x_start_program() {
    local name
    name="$(basename "$1")-${#X_PROGRAM_PIDS[@]}"
    X_LAST_STDOUT="$X_LOG_DIR/$name.stdout"
    X_LAST_STDERR="$X_LOG_DIR/$name.stderr"
    (x__drop_slot && cd "$X_WORK_DIR" && exec "$@") >"$X_LAST_STDOUT" 2>"$X_LAST_STDERR" </dev/null &
    X_LAST_PID=$!
    X_PROGRAM_PIDS+=("$X_LAST_PID")
    X_PROGRAM_NAMES+=("$name")
    X_PROGRAM_STATUS+=("")
}

# True while process <pid>, started in this session, runs (ended but not yet reaped counts as ended).
x_running() { x__alive "$1"; }

# Waits until process <pid> (from x_start_program) has ended [timeout]; sets X_EXIT_STATUS; returns 1 while it still runs.
# shellcheck disable=SC2034  # X_EXIT_STATUS is for the test scripts
x_wait_exit() {
    local pid=$1 timeout=${2:-$X_TIMEOUT}
    x_wait_until "$timeout" "x_wait_exit: process $pid still runs" x__ended "$pid" || return 1
    X_EXIT_STATUS=0
    wait "$pid" 2>/dev/null || X_EXIT_STATUS=$?
    local i
    for i in "${!X_PROGRAM_PIDS[@]}"; do
        [[ "${X_PROGRAM_PIDS[i]}" == "$pid" ]] && X_PROGRAM_STATUS[i]=$X_EXIT_STATUS
    done
    return 0
}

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

# Waits until <file> exists and contains <text> [timeout].
x_wait_file_contains() {
    local file=$1 text=$2 timeout=${3:-$X_TIMEOUT}
    x_wait_until "$timeout" "x_wait_file_contains: \"$text\" not in $file" \
        grep -qF -- "$text" "$file" 2>/dev/null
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

# ---- Internals -------------------------------------------------------------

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

# Prints a WINDOW property as a decimal id; $1 is "-root" or "-id N".
x__window_property() {
    local hex
    # shellcheck disable=SC2086
    hex=$(xprop $1 "$2" 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
    [[ -n "$hex" ]] && printf '%d\n' "$hex"
    return 0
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

x__root_id() {
    printf '%d\n' "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')"
}

x__cardinal() {
    xprop -id "$1" -notype "$2" 2>/dev/null | sed -n "s/^$2 = \([0-9]*\).*/\1/p"
}

x__regex_escape() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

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

x__pixel_hash() { convert "$1" rgba:- 2>/dev/null | md5sum | cut -d' ' -f1; }

x__alive() {
    local entry stat marked=1
    local -a fields
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    # The state and the parent follow the command name, which may itself hold blanks.
    read -r -a fields <<<"${stat##*) }"
    [[ "${fields[0]}" != Z ]] || return 1
    # A child of this shell cannot be replaced by another process before the
    # shell has reaped it; and until it has started its program it still has
    # the shell's own environment, without the mark.
    [[ "${fields[1]}" == "$BASHPID" ]] && return 0
    while IFS= read -r -d '' entry; do
        if [[ "$entry" == "X_SESSION_MARK=$X__MARK" ]]; then
            marked=0
            break
        fi
    done 2>/dev/null <"/proc/$1/environ"
    ((marked == 0))
}

# True when none of the given processes of this session runs.
x__all_ended() {
    local pid
    for pid in "$@"; do
        x__alive "$pid" && return 1
    done
    return 0
}

x__ended() { ! x__alive "$1"; }

# Prints the ids of the processes that carry this session's mark.
x__session_pids() {
    local dir
    for dir in /proc/[0-9]*; do
        x__alive "${dir#/proc/}" && echo "${dir#/proc/}"
    done
    return 0
}

# Ends the given processes of this session: TERM, up to 10 s to go, then KILL.
x__terminate() {
    local pid
    for pid in "$@"; do
        x__alive "$pid" && kill -TERM "$pid" 2>/dev/null
    done
    x_wait_until 10 "" x__all_ended "$@" || true
    for pid in "$@"; do
        x__alive "$pid" && kill -KILL "$pid" 2>/dev/null
        # Collects the exit of the shell's own children; others are not waited for.
        wait "$pid" 2>/dev/null
    done
    return 0
}

x__dump_context() {
    local i log
    if [[ -n "${DISPLAY:-}" ]] && xprop -root -len 0 >/dev/null 2>&1; then
        echo "Windows on $DISPLAY:"
        x_list_windows
        if [[ -n "$X_ARTIFACT_DIR" ]]; then
            mkdir -p "$X_ARTIFACT_DIR"
            import -silent -window root "$X_ARTIFACT_DIR/$(basename "$0" .sh)-failure-screen.png" 2>/dev/null &&
                echo "Screen at the failure: $X_ARTIFACT_DIR/$(basename "$0" .sh)-failure-screen.png"
        fi
    fi
    # The session's folder goes at exit; its logs stay for a closer look.
    if [[ -n "$X_ARTIFACT_DIR" && -d "$X_LOG_DIR" ]]; then
        rm -rf "$X_ARTIFACT_DIR/$(basename "$0" .sh)-logs"
        cp -r "$X_LOG_DIR" "$X_ARTIFACT_DIR/$(basename "$0" .sh)-logs" &&
            echo "Logs of the session: $X_ARTIFACT_DIR/$(basename "$0" .sh)-logs"
    fi
    for log in Xvfb openbox weston; do
        if [[ -s "$X_LOG_DIR/$log.log" ]]; then
            echo "--- $log's log:"
            tail -n 20 "$X_LOG_DIR/$log.log"
        fi
    done
    for i in "${!X_PROGRAM_PIDS[@]}"; do
        local pid=${X_PROGRAM_PIDS[i]} name=${X_PROGRAM_NAMES[i]}
        if [[ -n "${X_PROGRAM_STATUS[i]}" ]]; then
            echo "$name (pid $pid) has ended with exit status ${X_PROGRAM_STATUS[i]}"
        elif x__alive "$pid"; then
            echo "$name (pid $pid) still runs"
        else
            echo "$name (pid $pid) has ended"
        fi
        echo "--- stderr of $name:"
        tail -n 60 "$X_LOG_DIR/$name.stderr" 2>/dev/null
        echo "--- end of stderr of $name"
    done
}

x__cleanup() {
    # A failed kill must not cut the clean-up short under the test's `set -e`.
    set +e
    # The clean-up's own tools must not count as processes of the session.
    export -n X_SESSION_MARK
    local pid
    local -a programs=()
    for pid in $(x__session_pids); do
        [[ "$pid" == "$X_SESSION_WM_PID" || "$pid" == "$X_SESSION_SERVER_PID" ]] || programs+=("$pid")
    done
    # The programs first, while they still have their X server to end cleanly on.
    x__terminate "${programs[@]}"
    [[ -n "$X_SESSION_WM_PID" ]] && x__terminate "$X_SESSION_WM_PID"
    [[ -n "$X_SESSION_SERVER_PID" ]] && x__terminate "$X_SESSION_SERVER_PID"
    # shellcheck disable=SC2046  # one process id a word
    x__terminate $(x__session_pids)
    [[ -n "$X_SESSION_DIR" ]] && rm -rf "$X_SESSION_DIR"
    return 0
}
