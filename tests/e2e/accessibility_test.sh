#!/usr/bin/env bash
# The main window as an assistive technology reads it: a real AT-SPI client
# (pyatspi) on a private session bus with the accessibility bus and registry
# finds the window, reads each control's name, role and label, presses "Start
# and monitor" through its action interface, reads the event log's text and the
# events that announce it, and finds the window by its name again, minimized.
# Usage: accessibility_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=session_bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"
utility_test_start "$@"

session_bus_start || fail "no private session bus"
# Qt's bridge otherwise waits for a screen reader to announce itself.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
watch_long_running_program

x_step "the window is found and read through AT-SPI; Start is pressed through it"
x_start_program "$program"
pid=$X_LAST_PID
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
# The Debian package's interpreter, which has the AT-SPI bindings.
if ! timeout $((X_TIMEOUT * 3)) /usr/bin/python3 \
    "$(dirname "${BASH_SOURCE[0]}")/accessibility_check.py" "$X_TIMEOUT" >"$X_LOG_DIR/client.out" 2>&1; then
    cat "$X_LOG_DIR/client.out" >&2
    fail "the assistive-technology client failed"
fi
cat "$X_LOG_DIR/client.out"
wait_for_entry "The application was started successfully." 5 || fail "the log file does not hold the start"
wait_for_run "$watched" 1 || fail "the program was not started"
x_screenshot "$main" "$output/accessibility-monitoring.png" || fail "no screenshot"
x_step "minimized, the window keeps its accessible name"
xdotool windowminimize "$main"
x_wait_wm_state "$main" Iconic || fail "the window was not minimized"
if ! timeout $((X_TIMEOUT * 3)) /usr/bin/python3 \
    "$(dirname "${BASH_SOURCE[0]}")/accessibility_check.py" "$X_TIMEOUT" minimized >"$X_LOG_DIR/minimized.out" 2>&1; then
    cat "$X_LOG_DIR/minimized.out" >&2
    fail "the minimized window has no name"
fi
cat "$X_LOG_DIR/minimized.out"
# Still monitoring: Escape asks first.
x_key "$main" Escape || fail "could not press Escape"
box=$(x_wait_window "$box_title") || fail "Escape asked nothing"
x_key "$box" alt+y || fail "could not answer Yes"
x_wait_exit "$pid" || fail "the program still runs"

echo "PASS: the window through AT-SPI"
