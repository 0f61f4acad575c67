# shellcheck shell=bash
# End-to-end tests on a real X server: source this file from a bash test script,
# then call x_session_start. It runs a private Xvfb (display number chosen by
# Xvfb itself, so that tests can run side by side) with openbox, a private HOME
# and working folder, and removes all of it when the script exits. A session
# first waits for one of a machine-wide number of slots (X_SESSION_SLOTS), so
# that many tests at once queue rather than starve each other.
#
# This file holds the session's settings, its state and its life (start,
# failure, clean-up); it sources its parts, one concern each, from beside it:
# x_session_slots.sh, x_session_xvfb.sh, x_session_window_manager.sh,
# x_session_processes.sh, x_session_windows.sh and x_session_input.sh.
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

# The session's parts, by concern; every test sources this file alone.
# shellcheck source=x_session_slots.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session_slots.sh"
# shellcheck source=x_session_xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session_xvfb.sh"
# shellcheck source=x_session_window_manager.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session_window_manager.sh"
# shellcheck source=x_session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session_processes.sh"
# shellcheck source=x_session_windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session_windows.sh"
# shellcheck source=x_session_input.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session_input.sh"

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

# Waits until <file> exists and contains <text> [timeout].
x_wait_file_contains() {
    local file=$1 text=$2 timeout=${3:-$X_TIMEOUT}
    x_wait_until "$timeout" "x_wait_file_contains: \"$text\" not in $file" \
        grep -qF -- "$text" "$file" 2>/dev/null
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
