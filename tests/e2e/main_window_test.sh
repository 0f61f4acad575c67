#!/usr/bin/env bash
# The real program's main window on a real X server with a real window manager,
# driven by real input events: its identity towards the window manager, its
# context menu, the About window, and a clean end.
# Usage: main_window_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
program=$(realpath "${1:?usage: main_window_test.sh BOLTMENDER OUTPUT_FOLDER}")
output=$(realpath -m "${2:?usage: main_window_test.sh BOLTMENDER OUTPUT_FOLDER}")
mkdir -p "$output"
# shellcheck source-path=SCRIPTDIR source=x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

readonly main_title="Boltmender Utility"
readonly about_title="About Boltmender Utility"

# Reads a menu's picture row by row and prints its layout, one word a line:
# "item" for a band of text, "separator" for a thin line across the menu.
menu_layout() {
    convert "$1" -colorspace gray -depth 8 txt:- | awk '
        NR == 1 { sub(/.*enumeration: */, ""); split($0, dims, ","); width = dims[1]; height = dims[2]; next }
        {
            split($1, at, /[,:]/); x = at[1] + 0; y = at[2] + 0
            v = $0; sub(/.*gray\(/, "", v); v += 0
            gray[x, y] = v; count[v]++
        }
        END {
            for (v in count) if (count[v] > best) { best = count[v]; background = v }
            # The outermost pixels are the menu frame, not its content.
            margin = 2; inner = width - 2 * margin
            for (y = margin; y < height - margin; y++) {
                ink = 0
                for (x = margin; x < width - margin; x++) {
                    d = gray[x, y] - background
                    if (d > 24 || d < -24) ink++
                }
                if (ink >= 0.8 * inner) kind[y] = "line"
                else if (ink > 0) kind[y] = "text"
                else kind[y] = "blank"
            }
            # Rows of text a few blank rows apart (letters and their underlined
            # mnemonic) belong to one item.
            last = ""; gap = 0
            for (y = margin; y < height - margin; y++) {
                if (kind[y] == "blank") { gap++; continue }
                if (kind[y] == "line") {
                    if (last != "separator") print "separator"
                    last = "separator"
                } else if (last != "item" || gap > 3) {
                    print "item"; last = "item"
                }
                gap = 0
            }
        }'
}

# Right-clicks the empty area right of the "Stop monitoring" button and prints the menu's id.
open_context_menu() {
    # The window is laid out in dialog units, 282 x 292; nothing is at 220, 92.
    x_click "$main" 220/282 92/292 3 || return 1
    x_wait_popup "$pid"
}

# Checks the About window that the menu has just opened, then closes it with Escape.
check_about_window() {
    local about
    x_step "a window titled exactly \"$about_title\" opens"
    about=$(x_wait_window "$about_title") || fail "choosing About opened no About window"
    x_step "the About window belongs to the main window (WM_TRANSIENT_FOR)"
    [[ "$(x_transient_for "$about")" == "$main" ]] ||
        fail "the About window is transient for \"$(x_transient_for "$about")\", not for the main window $main"
    x_step "Escape closes the About window, and the main window stays"
    x_key "$about" Escape || fail "could not press Escape in the About window"
    x_wait_window_gone "$about" || fail "Escape did not close the About window"
    [[ "$(x_wm_state "$main")" == Normal ]] || fail "the main window is $(x_wm_state "$main") after About"
    x_running "$pid" || fail "the program ended when the About window closed"
}

x_session_start "$output"

x_step "the program starts in a working folder of its own"
x_start_program "$program"
pid=$X_LAST_PID

x_step "a window titled exactly \"$main_title\" appears, in the Normal state"
main=$(x_wait_window "$main_title") || fail "the main window did not appear"
x_wait_wm_state "$main" Normal || fail "the main window is not in the Normal state"

x_step "the window belongs to the program (_NET_WM_PID)"
window_pid=$(x_window_pid "$main")
[[ "$window_pid" == "$pid" ]] || fail "_NET_WM_PID is \"$window_pid\", the program is $pid"

x_step "it carries the program's icon: _NET_WM_ICON holds visible 16, 32 and 48 pixel images"
icons=$(x_icon_sizes "$main") || true
[[ -n "$icons" ]] || fail "the main window has no _NET_WM_ICON"
for size in 16 32 48; do
    visible=$(awk -v size="${size}x$size" '$1 == size { print $2; exit }' <<<"$icons")
    [[ -n "$visible" ]] || fail "_NET_WM_ICON has no ${size}x$size image; it has: ${icons//$'\n'/, }"
    ((visible > 0)) || fail "the ${size}x$size image in _NET_WM_ICON is fully transparent"
done

x_step "its window type is _NET_WM_WINDOW_TYPE_NORMAL"
types=$(x_window_type "$main")
[[ "${types%% *}" == _NET_WM_WINDOW_TYPE_NORMAL ]] || fail "the window type is \"$types\""

x_step "it is not transient for any window (no WM_TRANSIENT_FOR)"
transient=$(x_transient_for "$main")
[[ -z "$transient" ]] || fail "the main window is WM_TRANSIENT_FOR window $transient"

x_step "the program has opened its log file in its working folder"
[[ -f "$X_WORK_DIR/Boltmender.log" ]] || fail "no Boltmender.log in the working folder"

x_step "a screenshot of the main window is saved as $output/main-window.png"
x_screenshot "$main" "$output/main-window.png" || fail "no screenshot of the main window"

x_step "a right click (button 3) on an empty area of the window opens a context menu"
menu=$(open_context_menu) || fail "the right click opened no context menu"
x_screenshot "$menu" "$output/context-menu.png" || fail "no screenshot of the context menu"

x_step "the menu shows two items, a separator and one more item"
layout=$(menu_layout "$output/context-menu.png" | paste -sd' ')
[[ "$layout" == "item item separator item" ]] ||
    fail "the menu's layout is \"$layout\" (see $output/context-menu.png)"

x_step "the mnemonic \"n\" chooses Minimize: the window becomes Iconic"
x_press_keys n || fail "could not press n"
x_wait_window_gone "$menu" || fail "the menu stayed open after n"
x_wait_wm_state "$main" Iconic || fail "Minimize did not iconify the main window"
x_activate "$main" || fail "the minimized window could not be activated again"
x_wait_wm_state "$main" Normal || fail "the main window did not return to the Normal state"

x_step "the mnemonic \"a\" chooses \"About Boltmender...\""
menu=$(open_context_menu) || fail "the right click opened no context menu"
x_press_keys a || fail "could not press a"
x_wait_window_gone "$menu" || fail "the menu stayed open after a"
check_about_window

x_step "About is the third item from the top, after Minimize and Close (Down, Down, Down, Return)"
menu=$(open_context_menu) || fail "the right click opened no context menu"
x_press_keys Down Down Down Return || fail "could not press the arrow keys"
x_wait_window_gone "$menu" || fail "the menu stayed open after Return"
check_about_window

x_step "Escape in the main window ends the program with exit status 0"
x_key "$main" Escape || fail "could not press Escape in the main window"
x_wait_window_gone "$main" || fail "Escape did not close the main window"
x_wait_exit "$pid" || fail "the program still runs after its window closed"
((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"

echo "PASS: main window"
