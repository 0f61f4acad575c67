#!/usr/bin/env bash
# The whole job on Wayland: the real program on Qt's Wayland plugin under a
# private weston (headless backend, desktop shell), with real key events
# through the compositor's seat and the windows read through AT-SPI. Browse...
# opens the file dialog and the file named there fills the field, a command
# line typed into the field is started, a killed program is started again, the
# close question is asked and answered; with "-auto" the window asks the
# compositor to minimize it, and a failure then shows its box all the same.
# Usage: wayland_job_test.sh BOLTMENDER OUTPUT_FOLDER, with WESTON_KEYBOARD_MODULE set.
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=session_bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"
# shellcheck source=wayland_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/wayland_session.sh"
program=$(realpath "${1:?usage: wayland_job_test.sh BOLTMENDER OUTPUT_FOLDER}")
output=$(realpath -m "${2:?usage: wayland_job_test.sh BOLTMENDER OUTPUT_FOLDER}")
[[ -n "${WESTON_KEYBOARD_MODULE:-}" ]] || { echo "WESTON_KEYBOARD_MODULE is not set" >&2; exit 1; }

wayland_session_start "$output"
session_bus_start || fail "no private session bus"
# Qt's bridge otherwise waits for a screen reader to announce itself.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Everything the compositor is asked, by every client, for the checks below.
x_start_program weston-debug proto
protocol=$X_LAST_STDOUT

# Runs atspi_drive.py <command> <title> [arguments...]; the Debian package's
# interpreter has the AT-SPI bindings.
atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi_drive.py" "$X_TIMEOUT" "$@"; }

# Qt's own file dialog, opened to choose a program, has Qt's title.
readonly file_dialog_title="Open"

# True when weston shows a window titled <title>.
shown() { wayland_shown_windows | grep -qxF -- "$1"; }

# Waits until the box titled $box_title has the keyboard and holds <text>, and prints its texts.
wait_for_box() {
    local text
    atspi active "$box_title" || fail "no box, or not active"
    text=$(atspi labels "$box_title") || fail "could not read the box"
    [[ "$text" == *"$1"* ]] || fail "the box reads \"$text\""
    printf '%s\n' "$text"
}

x_step "the utility is a Wayland client: weston shows its window, and AT-SPI finds it active"
watch_long_running_program
write_profile ""
x_start_program "$program"
pid=$X_LAST_PID
atspi active "$main_title" || fail "the main window is not the active window"
x_wait_until "$X_TIMEOUT" "weston does not show the main window" shown "$main_title"
wayland_debug_scope scene-graph | grep -q "PID $pid, .*top-level window '$main_title'" ||
    fail "the window weston shows is not the utility's"
wayland_screenshot "$output/wayland-idle.png" || fail "no screenshot"

x_step "Browse... opens the file dialog from the keyboard; the file named in it fills the field"
# Through AT-SPI where the X11 tests click: the headless compositor has no pointer.
atspi focus "$main_title" "Browse..." || fail "could not focus Browse..."
wayland_keys space || fail "could not press Browse..."
atspi active "$file_dialog_title" || fail "the file dialog did not get the keyboard"
x_wait_until "$X_TIMEOUT" "weston does not show the file dialog" shown "$file_dialog_title"
wayland_screenshot "$output/wayland-file-dialog.png" || fail "no screenshot"
# Its file name field has the keyboard.
wayland_type "$watched" || fail "could not type into the file dialog"
wayland_keys Return || fail "could not press Return in the file dialog"
atspi gone "$file_dialog_title" || fail "the file dialog stayed open"
chosen=$(atspi text "$main_title" "Command line") || fail "could not read the field"
[[ "$chosen" == "$watched" ]] || fail "the field holds \"$chosen\", not the file chosen"

x_step "a command line typed into the field with real keys starts with Return (the default button)"
atspi focus "$main_title" "Command line" || fail "could not focus the field"
wayland_keys ctrl+a || fail "could not select the field's text"
wayland_type "$watched" || fail "could not type"
typed=$(atspi text "$main_title" "Command line") || fail "could not read the field"
[[ "$typed" == "$watched" ]] || fail "the field holds \"$typed\", not what was typed"
wayland_keys Return || fail "could not press Return"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_run "$watched" 1 5 || fail "the program is not running"

x_step "the program is killed; the log holds the relaunch entry and a new instance runs"
kill -KILL "$(recorded_pids "$watched" | sed -n 1p)"
wait_for_run "$watched" 2 30 || fail "no new instance"
wait_for_entry "The termination of the application was detected. The application was restarted successfully." 30 ||
    fail "no relaunch entry"

x_step "Escape asks the close question; No keeps monitoring, Yes ends with status 0"
wayland_keys Escape || fail "could not press Escape"
wait_for_box "Do you want to stop monitoring and close Boltmender?"
wayland_screenshot "$output/wayland-close-question.png" || fail "no screenshot"
wayland_keys alt+n || fail "could not answer No"
atspi gone "$box_title" || fail "the question stayed"
x_running "$pid" || fail "No ended the utility"
# weston gives the keyboard back once the box has faded out.
atspi active "$main_title" || fail "the main window did not get the keyboard back"
wayland_keys Escape || fail "could not press Escape"
wait_for_box "Do you want to stop monitoring and close Boltmender?" >/dev/null
wayland_keys alt+y || fail "could not answer Yes"
x_wait_exit "$pid" || fail "the utility still runs after Yes"
((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"
wait_for_entry "Boltnemder was closed." 5 || fail "no closing entry"
kill_recorded "$watched"

x_step "with -auto the window asks weston to minimize it (xdg_toplevel.set_minimized), and weston shows it no more"
rm -f "$(log_file)"
watch_program_that_lives_once
asked_before=$(wc -l <"$protocol")
x_start_program "$program" -auto
pid=$X_LAST_PID
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
asked_since() { tail -n +$((asked_before + 1)) "$protocol" | grep -F -- "$1"; }
x_wait_until "$X_TIMEOUT" "weston was not asked to minimize a window" asked_since '.set_minimized()'
asked_since '.set_minimized()'
x_wait_until "$X_TIMEOUT" "weston still shows the main window" eval '! shown "$main_title"'
atspi window "$main_title" >/dev/null || fail "the minimized window left the accessible tree"

x_step "the relaunch fails while the window is minimized: weston shows the failure box"
wait_for_box "Error details: The process was started and then terminated immediately."
x_wait_until "$X_TIMEOUT" "weston does not show the box" shown "$box_title"
wayland_screenshot "$output/wayland-failure-while-minimized.png" || fail "no screenshot"
wait_for_entry "Error details: The process was started and then terminated immediately." 5 ||
    fail "the log does not hold the failure"
wayland_keys Return || fail "could not close the box"
atspi gone "$box_title" || fail "the box stayed open"
x_running "$pid" || fail "the utility ended with the box"

echo "PASS: the whole job on Wayland"
