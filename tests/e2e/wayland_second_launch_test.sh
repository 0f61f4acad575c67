#!/usr/bin/env bash
# A second launch on Wayland, under a private weston that offers
# xdg_activation_v1 (weston_activation.so): with the first copy monitoring,
# minimized by "-auto", a launch in the same folder given an activation
# token, as a launcher gives one, ends with status 0 without a window or a
# box of its own and starts nothing; the first copy's window asks the
# compositor to activate it with that launch's token.
# Usage: wayland_second_launch_test.sh BOLTMENDER OUTPUT_FOLDER, with
# WESTON_KEYBOARD_MODULE and WESTON_ACTIVATION_MODULE set.
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=wayland_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"
program=$(realpath "${1:?usage: wayland_second_launch_test.sh BOLTMENDER OUTPUT_FOLDER}")
output=$(realpath -m "${2:?usage: wayland_second_launch_test.sh BOLTMENDER OUTPUT_FOLDER}")
[[ -n "${WESTON_ACTIVATION_MODULE:-}" ]] || {
    echo "WESTON_ACTIVATION_MODULE is not set" >&2
    exit 1
}

wayland_session_start "$output"
# Everything the compositor is asked, by every client.
x_start_program weston-debug proto
protocol=$X_LAST_STDOUT

# True when weston's log holds an activation of the main window with token <token>.
activated_with() {
    grep -qF "weston_activation: activate with token '$1': top-level window '$main_title'" \
        "$WAYLAND_SESSION_LOG" 2>/dev/null
}

watch_long_running_program

x_step "the first copy starts with -auto, asks to be minimized and monitors"
x_start_program "$program" -auto
first=$X_LAST_PID
wait_for_run "$watched" 1 || fail "the program did not start"
x_wait_until "$X_TIMEOUT" "weston was not asked to minimize a window" \
    grep -qF '.set_minimized()' "$protocol" || fail "the first window did not ask to be minimized"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"

x_step "a second launch with an activation token ends with status 0 and shows nothing"
x_start_program env XDG_ACTIVATION_TOKEN=launcher-token-4711 "$program" -auto
second=$X_LAST_PID
x_wait_exit "$second" || fail "the second launch still runs"
((X_EXIT_STATUS == 0)) || fail "the second launch ended with status $X_EXIT_STATUS"
wayland_shown_windows | grep -qxF "$box_title" && fail "the second launch showed a box"
(($(wayland_shown_windows | grep -cxF "$main_title") <= 1)) || fail "a second main window is shown"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the program was started again"

x_step "the first window asked the compositor to activate it with the launch's token"
x_wait_until 30 "no activation with the launch's token" activated_with launcher-token-4711 ||
    fail "the first window was not told: $(grep -F weston_activation "$WAYLAND_SESSION_LOG")"
x_running "$first" || fail "the first copy ended"

x_step "the first copy ends normally"
kill -TERM "$first"
x_wait_exit "$first" || fail "the first copy still runs"
echo "PASS: a second launch on Wayland"
