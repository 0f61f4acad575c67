# shellcheck shell=bash
# End-to-end tests on a real Wayland compositor: source this file from a bash
# test script, then call wayland_session_start. It runs a private weston on its
# headless backend (with its desktop shell, the window manager part) in the
# same private HOME and folders as x_session.sh, whose helpers for programs,
# waits and failures apply here too. No X server is reachable: Qt must use
# its Wayland plugin.
#
# The headless backend has no seat of its own. With WESTON_KEYBOARD_MODULE
# naming weston_keyboard.so (built from weston_keyboard.c), weston gets a seat
# with a keyboard whose keys wayland_keys presses; the compositor delivers them
# as real key events to the window it has focused. What needs a pointer, the
# tests do through AT-SPI (atspi_drive.py).

# shellcheck source=x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

WAYLAND_SESSION_LOG=""
WAYLAND__KEYBOARD_FIFO=""
# Linux input key codes (linux/input-event-codes.h) of the keys the tests press.
declare -A WAYLAND__KEY_CODES=([escape]=1 [minus]=12 [tab]=15 [return]=28 [ctrl]=29 [shift]=42
    [dot]=52 [slash]=53 [alt]=56 [space]=57)
wayland__add_key_row() {
    local keys=$1 code=$2 i
    for ((i = 0; i < ${#keys}; i++)); do WAYLAND__KEY_CODES[${keys:i:1}]=$((code + i)); done
}
wayland__add_key_row 1234567890 2
wayland__add_key_row qwertyuiop 16
wayland__add_key_row asdfghjkl 30
wayland__add_key_row zxcvbnm 44

# Starts weston and sets WAYLAND_DISPLAY, QT_QPA_PLATFORM, HOME, XDG_* and X_WORK_DIR; [artifact folder] as for x_session_start.
wayland_session_start() {
    x__prepare_session "${1:-}" || fail "could not make the session's folders"
    export QT_QPA_PLATFORM=wayland
    # Qt's own title bar: weston draws none for its clients.
    unset QT_WAYLAND_DISABLE_WINDOWDECORATION QT_WAYLAND_SHELL_INTEGRATION
    x_take_session_slot || fail "no display session slot"
    wayland__start_weston || fail "weston did not start"
}

# Presses and releases keys, each a name like Escape, Return, Tab or alt+y, with
# a short pause between them, into the window that weston has focused.
wayland_keys() {
    local combination part code
    local -a held parts
    # With weston gone no one reads the FIFO, and writing would wait for ever.
    x__alive "$X_SESSION_SERVER_PID" || return 1
    for combination in "$@"; do
        held=()
        IFS=+ read -r -a parts <<<"$combination"
        for part in "${parts[@]}"; do
            code=${WAYLAND__KEY_CODES[${part,,}]:-}
            [[ -n "$code" ]] || {
                echo "wayland_keys: no code for the key \"$part\"" >&2
                return 1
            }
            held=("$code" "${held[@]}")
            echo "$code 1" >"$WAYLAND__KEYBOARD_FIFO" || return 1
        done
        for code in "${held[@]}"; do
            echo "$code 0" >"$WAYLAND__KEYBOARD_FIFO" || return 1
        done
        sleep 0.05
    done
}

# Types <text> (letters, digits, blanks and / . - _) with wayland_keys.
wayland_type() {
    local text=$1 i c
    local -a keys=()
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case "$c" in
            [a-z0-9]) keys+=("$c") ;;
            [A-Z]) keys+=("shift+${c,,}") ;;
            /) keys+=(slash) ;;
            .) keys+=(dot) ;;
            -) keys+=(minus) ;;
            _) keys+=(shift+minus) ;;
            ' ') keys+=(space) ;;
            *)
                echo "wayland_type: cannot type \"$c\"" >&2
                return 1
                ;;
        esac
    done
    wayland_keys "${keys[@]}"
}

# Prints what weston's debug scope <scope> (weston-debug -l lists them) holds
# now; "scene-graph" is the compositor's own account of the windows it shows.
# Scopes that stream (proto, log) go to a program: x_start_program weston-debug proto.
wayland_debug_scope() { timeout "$X_TIMEOUT" weston-debug "$1" 2>/dev/null; }

# Prints the titles of the windows (top-level surfaces) that weston shows now.
wayland_shown_windows() {
    wayland_debug_scope scene-graph | sed -n "s/.*top-level window '\(.*\)' of .*/\1/p"
}

# Saves the whole screen as PNG <file>; weston-screenshooter writes into the
# folder it runs in.
wayland_screenshot() {
    local file=$1 shot
    local dir="$X_SESSION_DIR/screenshots"
    rm -rf "$dir" && mkdir -p "$dir" "$(dirname "$file")" || return 1
    (cd "$dir" && timeout "$X_TIMEOUT" weston-screenshooter) >/dev/null 2>&1 || return 1
    shot=$(find "$dir" -name '*.png' -print -quit)
    [[ -n "$shot" ]] && mv "$shot" "$file"
}

# ---- Internals -------------------------------------------------------------

wayland__start_weston() {
    local deadline=$((SECONDS + X_START_TIMEOUT))
    WAYLAND_SESSION_LOG="$X_LOG_DIR/weston.log"
    export WAYLAND_DISPLAY=wayland-boltmender
    local -a modules=()
    local loaded=""
    if [[ -n "${WESTON_KEYBOARD_MODULE:-}" ]]; then
        WAYLAND__KEYBOARD_FIFO="$X_SESSION_DIR/keyboard"
        mkfifo "$WAYLAND__KEYBOARD_FIFO" || return 1
        loaded=$WESTON_KEYBOARD_MODULE
    fi
    # xdg_activation_v1, from weston_activation.so, where a test asks for it.
    [[ -n "${WESTON_ACTIVATION_MODULE:-}" ]] && loaded+="${loaded:+,}$WESTON_ACTIVATION_MODULE"
    [[ -n "$loaded" ]] && modules=(--modules="$loaded")
    # --debug offers the debug scopes and the screenshooter to every client;
    # the session is private, so no other client is there to use them.
    (x__drop_slot && WESTON_KEYBOARD_FIFO=$WAYLAND__KEYBOARD_FIFO exec weston \
        --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
        --socket="$WAYLAND_DISPLAY" --idle-time=0 --no-config --debug "${modules[@]}" \
        --log="$WAYLAND_SESSION_LOG") >"$X_LOG_DIR/weston.out" 2>&1 </dev/null &
    X_SESSION_SERVER_PID=$!
    # The compositor answers once its shell has bound its interface, which the
    # shell's own client does as soon as it runs.
    if ! x_wait_until $((deadline - SECONDS)) "" wayland__answers_or_gone ||
        ! wayland__answers; then
        cat "$X_LOG_DIR/weston.out" >&2
        return 1
    fi
}

wayland__answers() {
    timeout 10 weston-info 2>/dev/null | grep -q "interface: 'weston_desktop_shell'" &&
        grep -q "launching '.*weston-desktop-shell'" "$WAYLAND_SESSION_LOG" 2>/dev/null
}

wayland__answers_or_gone() { wayland__answers || ! x__alive "$X_SESSION_SERVER_PID"; }
