#!/usr/bin/env bash
# The autostart entry starts "-auto" in the folder the choice was saved from
# (moved by "Save settings" only, not by a close elsewhere): launched the way a
# session launches it (gio launch) from another folder, the utility logs and
# monitors in the saved one. With that folder gone (a session
# that starts it elsewhere then, as systemd's generator does), the failure says
# which folder it is.
# Usage: autostart_folder_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
# shellcheck source=session_bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_bus.sh"
utility_test_start "$@"
# gio looks for a session bus, and without one may try to start one.
session_bus_start || fail "no session bus"

watch_long_running_program
sed -i 's/^AutoStart=0$/AutoStart=1/' "$XDG_CONFIG_HOME/Fenwyk/Boltmender.conf"
readonly autostart_entry="$XDG_CONFIG_HOME/autostart/Boltmender.desktop"
other_folder="$X_SESSION_DIR/elsewhere"
mkdir -p "$other_folder"

x_step "closed with the choice checked, the entry names the folder it was saved from"
start_utility
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
x_wait_exit "$pid" || fail "the utility still runs after closing"
grep -qxF "Path=$X_WORK_DIR" "$autostart_entry" || fail "the entry reads: $(cat "$autostart_entry")"
rm -f "$(log_file)"

readonly at_save_settings=(235/282 60/292)
# Starts the utility in folder <folder>, clicks "Save settings" when told [save], and closes it.
close_utility_in() {
    local saved_folder=$X_WORK_DIR
    X_WORK_DIR=$1
    start_utility
    if [[ "${2:-}" == save ]]; then
        x_click "$main" "${at_save_settings[@]}" || fail "could not click Save settings"
        x_wait_until 30 "" grep -qxF "Path=$1" "$autostart_entry" ||
            fail "after Save settings the entry reads: $(cat "$autostart_entry")"
    fi
    wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
    x_wait_exit "$pid" || fail "the utility still runs after closing"
    X_WORK_DIR=$saved_folder
}
third_folder="$X_SESSION_DIR/third"
mkdir -p "$third_folder"

x_step "closed in another folder, the entry keeps the folder it was saved from"
close_utility_in "$third_folder"
grep -qxF "Path=$X_WORK_DIR" "$autostart_entry" || fail "the entry reads: $(cat "$autostart_entry")"

x_step "saved with the button in another folder, the entry moves there, and back"
close_utility_in "$third_folder" save
grep -qxF "Path=$third_folder" "$autostart_entry" || fail "the entry reads: $(cat "$autostart_entry")"
close_utility_in "$X_WORK_DIR" save

x_step "launched by its entry from another folder, it logs and monitors in the saved one"
(cd "$other_folder" && exec timeout 60 gio launch "$autostart_entry") >"$X_LOG_DIR/gio.log" 2>&1 ||
    fail "gio could not launch the entry: $(cat "$X_LOG_DIR/gio.log")"
wait_for_entry "The application was started successfully." 60 || fail "no started entry in the saved folder"
wait_for_run "$watched" 1 5 || fail "the program is not running"
[[ ! -e "$other_folder/Boltmender.log" ]] || fail "a log was made in the folder it was launched from"
[[ "$(readlink "/proc/$(recorded_pids "$watched" | head -n 1)/cwd")" == "$X_WORK_DIR" ]] ||
    fail "the program runs in another folder"
kill -TERM "$(x_window_pid "$(wait_for_managed_window "$main_title")")" ||
    fail "could not end the launched utility"

x_step "with the saved folder gone, -auto says which folder and ends"
saved_folder=$X_WORK_DIR
rm -rf "$saved_folder"
X_WORK_DIR=$other_folder
x_start_program "$program" -auto
X_WORK_DIR=$saved_folder
pid=$X_LAST_PID
box=$(x_wait_window "$box_title") || fail "nothing was said"
text=$(box_text "$box") || fail "could not read the box"
[[ "$text" == *"in the folder \"$saved_folder\""*"No such file or directory"* ]] ||
    fail "the box reads \"$text\""
close_error_box "$box"
x_wait_exit "$pid" || fail "the utility still runs"
((X_EXIT_STATUS != 0)) || fail "it ended with status 0"
[[ ! -e "$other_folder/Boltmender.log" ]] || fail "a log was made in the folder it was started in"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the program was started again"
echo "PASS: -auto in the saved folder"
