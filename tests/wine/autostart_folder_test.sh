#!/usr/bin/env bash
# "-auto" under Wine starts in the folder the autostart choice was saved from,
# wherever the system starts it (the Run value gives no working folder); when
# that folder is gone, the failure says which folder it is. Only "Save settings"
# moves that folder, not a close of a copy opened elsewhere.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

watch_recorded_program
wine reg add "$profile_key" /v AutoStart /t REG_DWORD /d 1 /f >/dev/null 2>&1 ||
    fail "could not write the profile"
saved_folder=$X_WORK_DIR
other_folder="$X_SESSION_DIR/elsewhere"
mkdir -p "$other_folder"

x_step "closed in its working folder with the choice checked, the profile keeps that folder"
start_windows_utility
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
x_wait_exit "$pid" || fail "the program still runs after closing"
windows_folder=$(windows_path "$saved_folder")
[[ "$(registry_value "$profile_key" AutoStartFolder)" == "$windows_folder" ]] ||
    fail "AutoStartFolder reads \"$(registry_value "$profile_key" AutoStartFolder)\", not \"$windows_folder\""
rm -f "$(log_file)"

# True when the profile's AutoStartFolder is the Windows path <folder>.
keeps_folder() { [[ "$(registry_value "$profile_key" AutoStartFolder)" == "$1" ]]; }
# Starts the utility in folder <folder>, clicks "Save settings" when told [save], and closes it.
close_utility_in() {
    X_WORK_DIR=$1
    start_windows_utility
    X_WORK_DIR=$saved_folder
    if [[ "${2:-}" == save ]]; then
        click_control "$main_title" "$id_save_settings" || fail "could not click Save settings"
        x_wait_until 30 "" keeps_folder "$(windows_path "$1")" ||
            fail "after Save settings AutoStartFolder reads \"$(registry_value "$profile_key" AutoStartFolder)\""
    fi
    wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
    x_wait_exit "$pid" || fail "the program still runs after closing"
}
third_folder="$X_SESSION_DIR/third"
mkdir -p "$third_folder"

x_step "closed in another folder, the profile keeps the folder it was saved from"
close_utility_in "$third_folder"
keeps_folder "$windows_folder" ||
    fail "AutoStartFolder reads \"$(registry_value "$profile_key" AutoStartFolder)\", not \"$windows_folder\""

x_step "saved with the button in another folder, the folder moves there and the close keeps it; and back"
close_utility_in "$third_folder" save
keeps_folder "$(windows_path "$third_folder")" ||
    fail "AutoStartFolder reads \"$(registry_value "$profile_key" AutoStartFolder)\" after the close"
close_utility_in "$saved_folder" save
rm -f "$(log_file)"

x_step "started with -auto in another folder, it logs and monitors in the saved one"
X_WORK_DIR=$other_folder
start_windows_utility -auto
X_WORK_DIR=$saved_folder
wait_for_entry "The application was started successfully." 60 || fail "no started entry in the saved folder"
wait_for_watched_run 1 5 || fail "the program is not running"
[[ ! -e "$other_folder/Boltmender.log" ]] || fail "a log was made in the folder it was started in"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
x_wait_window "$box_title" >/dev/null || fail "closing asked nothing"
click_control "$box_title" 6 || fail "could not click Yes"
x_wait_exit "$pid" || fail "the program still runs after Yes"
kill_watched_run 1 || true

x_step "with the saved folder gone, -auto says which folder and ends"
rm -rf "$saved_folder"
X_WORK_DIR=$other_folder
x_start_program wine "$program" -auto
X_WORK_DIR=$saved_folder
pid=$X_LAST_PID
box=$(x_wait_window "$box_title" 60) || fail "nothing was said"
text=$(box_text) || fail "could not read the box"
[[ "$text" == *"in the folder \"$windows_folder\""* ]] || fail "the box reads \"$text\""
click_control "$box_title" 2 || click_control "$box_title" 1 || fail "could not close the box"
x_wait_exit "$pid" || fail "the program still runs"
((X_EXIT_STATUS != 0)) || fail "it ended with status 0"
[[ ! -e "$other_folder/Boltmender.log" ]] || fail "a log was made in the folder it was started in"
[[ "$(wc -l <"$record")" == 1 ]] || fail "the program was started again"

echo "PASS: -auto in the saved folder under Wine"
