#!/usr/bin/env bash
# The window's menu from the keyboard, through real key events: Shift+F10 in
# the event log and the Menu key in the command line each open the window's
# own menu (its About item is there), once, over the focused control, with
# its first item focused.
# Usage: keyboard_menu_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

x_start_program "$program"
pid=$X_LAST_PID
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
x_activate "$main" || fail "the window could not be activated"

# Presses <keys> and checks that one popup opens with its corner inside the
# rows <top> to <bottom> (fractions of the window's height), then opens the
# About box through the menu's "&About" and closes it again.
menu_opens_about() {
    local keys=$1 top=$2 bottom=$3 popup wx wy ww wh px py pw ph about
    x_press_keys "$keys" || fail "could not press $keys"
    popup=$(x_wait_popup "$pid" 20) || fail "$keys opened no menu"
    read -r wx wy ww wh < <(x_geometry "$main")
    read -r px py pw ph < <(x_geometry "$popup")
    (( px >= wx && px < wx + ww )) || fail "$keys opened the menu at x $px, outside the window ($wx + $ww)"
    awk -v y="$py" -v wy="$wy" -v h="$wh" -v top="$top" -v bottom="$bottom" 'BEGIN {
        split(top, t, "/"); split(bottom, b, "/")
        exit !(y >= wy + h * t[1] / t[2] && y <= wy + h * b[1] / b[2]) }' ||
        fail "$keys opened the menu at y $py, not at the focused control ($wy + $wh)"
    x_press_keys a || fail "could not press a"
    about=$(x_wait_window "About Boltmender Utility" 20) || fail "the menu of $keys was not the window's"
    x_key "$about" Return || fail "could not close the About box"
    x_wait_window_gone "$about" || fail "the About box stayed open"
    x_wait_window_gone "$popup" || fail "a menu stayed open"
    x_activate "$main" || fail "the window could not be activated again"
}

x_step "Shift+F10 in the event log, which has the focus first"
menu_opens_about shift+F10 116/292 285/292
x_step "the Menu key in the command line, which has an edit's menu of its own for the mouse"
x_press_keys Tab || fail "could not press Tab"
menu_opens_about Menu 28/292 42/292
# The Menu key's own context-menu event must not open a second menu after the first.
! x_wait_popup "$pid" 2 2>/dev/null || fail "a second menu opened"
x_step "the first item has the focus at once: Return right after Shift+F10 minimizes"
x_press_keys shift+F10 || fail "could not press shift+F10"
x_wait_popup "$pid" 20 >/dev/null || fail "shift+F10 opened no menu"
x_press_keys Return || fail "could not press Return"
x_wait_wm_state "$main" Iconic || fail "Return in the menu did not minimize the window"
x_key "$main" Escape || fail "could not press Escape"
x_wait_exit "$pid" || fail "the program still runs"

echo "PASS: the window's menu from the keyboard"
