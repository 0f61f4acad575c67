#!/usr/bin/env bash
# Started with "-auto", as at logon: the program gets the words of its command
# line as written, patterns included, whatever the working folder holds; a
# shell's special parameter such as "$1" (which would be the utility's "-auto")
# is refused with a box that names it, and nothing is started.
# Usage: command_line_auto_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watched="$X_SESSION_DIR/records-arguments"
write_recorded_program "$watched" "printf '[%s]' \"\$@\" > \"\$0.arguments.new\"
mv \"\$0.arguments.new\" \"\$0.arguments\"
exec sleep 600"
trap 'kill_recorded "$watched"; x__cleanup' EXIT
# Files that the patterns would match, were they expanded.
touch "$X_WORK_DIR/a" "$X_WORK_DIR/b" "$X_WORK_DIR/x.txt"

x_step "with -auto, patterns reach the program as written"
write_profile "$watched * ? [ab] *.txt http://host/p?q=[1]"
start_utility_managed -auto
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
x_wait_until "$X_TIMEOUT" "" test -e "$watched.arguments" || fail "the program wrote no arguments"
arguments=$(cat "$watched.arguments")
[[ "$arguments" == '[*][?][[ab]][*.txt][http://host/p?q=[1]]' ]] ||
    fail "the program got $arguments"
x_activate "$main" || fail "the window could not be activated"
x_wait_wm_state "$main" Normal || fail "the window is not Normal"
x_screenshot "$main" "$output/command-line-auto.png" || fail "no screenshot"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
wait_for_entry "The monitoring was stopped successfully." 10 || fail "no stopped entry"
close_utility
kill_recorded "$watched"

x_step "with -auto, \$1 is refused with a box that names it"
write_profile "$watched \$1"
x_start_program "$program" -auto
pid=$X_LAST_PID
box=$(x_wait_window "$box_title" 30) || fail "no error box"
text=$(box_text "$box") || fail "could not read the error box"
[[ "$text" == *'The command line refers to $1, a special parameter'* ]] ||
    fail "the error box reads \"$text\""
close_error_box "$box"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the refused line started the program"
main=$(wait_for_managed_window "$main_title") || fail "the main window is gone"
close_utility

echo "PASS: the command line at logon"
