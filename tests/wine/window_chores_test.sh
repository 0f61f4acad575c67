#!/usr/bin/env bash
# The Windows main window as the desktop sees it, under Wine on a real X
# server: its big and small icons, a taskbar entry of its own, centred on the
# screen, and restored there after "-auto" started it minimized.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

# True when window <id>'s middle is within a few pixels of the screen's.
centred_on_screen() {
    local -a screen window
    read -r -a screen < <(xwininfo -root | awk -F: '/^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
        END { printf "%d %d\n", w, h }')
    read -r -a window < <(x_geometry "$(x_toplevel "$1")") || return 1
    local dx=$((window[0] + window[2] / 2 - screen[0] / 2))
    local dy=$((window[1] + window[3] / 2 - screen[1] / 2))
    ((dx * dx <= 100 && dy * dy <= 100))
}

focus_on_a_control() { [[ "$(probe focus "$main_title")" =~ ^[1-9][0-9]*$ ]]; }

watch_recorded_program

x_step "started with -auto, the window comes up minimized and monitoring"
start_windows_utility -auto
x_wait_wm_state "$main" Iconic 30 || fail "the window is $(x_wm_state "$main"), not Iconic"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"

x_step "restored, it stands in the middle of the screen with a taskbar entry of its own"
x_activate "$main" || fail "could not restore the window"
x_wait_wm_state "$main" Normal 30 || fail "the window is $(x_wm_state "$main"), not Normal"
x_wait_until 10 "the window is not centred: $(x_geometry "$(x_toplevel "$main")")" centred_on_screen "$main"
[[ -z "$(x_transient_for "$main")" ]] || fail "the window belongs to another window"
xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR &&
    fail "the window has no taskbar entry"
# Minimized it held no focus; restored, a control has it again, as after a start.
x_wait_until 10 "" focus_on_a_control ||
    fail "restored, the focus is on \"$(probe focus "$main_title")\", not on a control"

x_step "it shows the program's icon, big and small, drawn"
icons=$(x_icon_sizes "$main")
for size in 32x32 16x16; do
    visible=$(awk -v size="$size" '$1 == size { print $2 }' <<<"$icons")
    ((${visible:-0} > 0)) || fail "no $size icon with visible pixels; the icons: $icons"
done

x_step "closing asks while monitoring; Yes ends the program"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
x_wait_window "$box_title" >/dev/null || fail "closing asked nothing"
click_control "$box_title" 6 || fail "could not click Yes"
x_wait_exit "$pid" || fail "the program still runs after Yes"
((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"

echo "PASS: the Windows main window on the desktop"
