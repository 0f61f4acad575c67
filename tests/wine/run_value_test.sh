#!/usr/bin/env bash
# The settings of the Windows program, under Wine, set with real input: the
# command line typed, the autostart box checked, Save settings clicked. The
# profile's values and the logon Run value are read back with reg.exe; the
# program's path holds blanks, so the Run value must quote it.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

x_step "a CmdLine of another type is reported, shown empty, and kept when the idle window closes"
wine reg add "$profile_key" /v CmdLine /t REG_DWORD /d 5 /f >/dev/null 2>&1 ||
    fail "could not write the profile"
start_windows_utility
wait_for_entry "* ERROR: The setting \"CmdLine\" in \"HKEY_CURRENT_USER\\Software\\Fenwyk\\Boltmender\\Boltmender\" cannot be read: it is of the type REG_DWORD. It is kept as it is unless the setting is changed." 10 ||
    fail "no entry names the value and its type"
[[ -z "$(probe text "$main_title" "$id_command_line")" ]] || fail "the field is not empty"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
x_wait_exit "$pid" || fail "the program still runs"
wine reg query "$profile_key" /v CmdLine 2>/dev/null | tr -d '\r' | grep -q 'CmdLine *REG_DWORD *0x5$' ||
    fail "closing wrote over CmdLine: $(wine reg query "$profile_key" /v CmdLine 2>&1)"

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
