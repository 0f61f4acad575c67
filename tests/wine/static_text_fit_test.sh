#!/usr/bin/env bash
# The Windows window's static texts fit their text in the dialog's real font
# under Wine ("Command line:" whole, not cut to "Command"), and none of them
# grew over a neighbour; with a screenshot.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

# Checks every static text of the window titled <title>.
check_fit() {
    local title=$1 width needed overlaps text count=0
    while IFS=$'\t' read -r width needed overlaps text; do
        echo "    \"$text\": $width pixels for $needed"
        ((width >= needed)) || fail "\"$text\" in \"$title\" is $width pixels wide, its text $needed"
        ((overlaps == 0)) || fail "\"$text\" in \"$title\" overlaps another control"
        count=$((count + 1))
    done < <(probe fit "$title")
    ((count > 0)) || fail "no static text found in \"$title\""
}

watch_recorded_program
start_windows_utility
x_step "the main window's static texts fit their texts without overlapping"
check_fit "$main_title"
x_screenshot "$main" "$output/static-text-fit-main.png" || fail "no screenshot"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
x_wait_exit "$pid" || fail "the program still runs"

echo "PASS: the Windows window's static texts fit"
