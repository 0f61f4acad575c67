#!/usr/bin/env bash
# The settings of the Windows program, under Wine, set with real input: the
# command line typed, the autostart box checked, Save settings clicked. The
# profile's values and the logon Run value are read back with reg.exe; the
# program's path holds blanks, so the Run value must quote it.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

start_windows_utility
line='notepad.exe "C:\some file.txt"'

x_step "typed into the field, checked with a click, saved with a click"
click_control "$main_title" "$id_command_line" || fail "could not click the field"
x_type "$main" "$line" || fail "could not type"
x_wait_until 10 "the field does not hold the typed line" \
    eval '[[ "$(probe text "$main_title" "$id_command_line")" == "$line" ]]'
click_control "$main_title" "$id_auto_start" || fail "could not click the check box"
click_control "$main_title" "$id_save_settings" || fail "could not click Save settings"

x_step "the profile holds the line and the choice; the Run value starts this program with -auto"
windows_program=$(windows_path "$program")
x_wait_until 10 "no Run value" registry_value "$run_key" Boltmender >/dev/null
[[ "$(registry_value "$run_key" Boltmender)" == "\"$windows_program\" -auto" ]] ||
    fail "the Run value reads $(registry_value "$run_key" Boltmender)"
[[ "$(registry_value "$profile_key" CmdLine)" == "$line" ]] ||
    fail "CmdLine reads $(registry_value "$profile_key" CmdLine)"
[[ "$(registry_value "$profile_key" AutoStart)" == 0x1 ]] ||
    fail "AutoStart reads $(registry_value "$profile_key" AutoStart)"

x_step "unchecked and saved, the Run value is gone and the choice stored as 0"
click_control "$main_title" "$id_auto_start" || fail "could not click the check box"
click_control "$main_title" "$id_save_settings" || fail "could not click Save settings"
x_wait_until 10 "the Run value stayed" eval '! registry_value "$run_key" Boltmender >/dev/null'
[[ "$(registry_value "$profile_key" AutoStart)" == 0x0 ]] ||
    fail "AutoStart reads $(registry_value "$profile_key" AutoStart)"

close_utility

echo "PASS: the settings and the Run value under Wine"
