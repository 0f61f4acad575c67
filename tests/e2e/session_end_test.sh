#!/usr/bin/env bash
# The end of a session while the utility monitors: each of the signals a
# session sends at logout (SIGTERM, SIGHUP, SIGINT), while it simply monitors
# and while a relaunch waits out its five seconds, and the X server going away,
# also during a start's and a stop's wait, where Qt ends the program as soon
# as the end returns.
# The utility asks nothing and saves nothing, ends at once with status 0, and
# its log ends with what was under way and the closing entry; the program runs.
# Usage: session_end_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

# The first run lives past its five-second check and ends; every later run
# lives on. The marker is removed to start a case afresh.
watched="$X_SESSION_DIR/lives-then-ends"
write_recorded_program "$watched" '[ -e "$0.ran" ] || { touch "$0.ran"; sleep 6; exit 0; }
exec sleep 600'
trap 'kill_recorded "$watched"; x__cleanup' EXIT
write_profile "$watched"
profile="$XDG_CONFIG_HOME/Fenwyk/Boltmender.conf"

readonly closed="Boltnemder was closed."
readonly cut_start="The application was started; Boltmender was closed before its five-second check was over."
readonly cut_relaunch="The termination of the application was detected. The application was started again; Boltmender was closed before its five-second check was over."

# Starts the utility with -auto on a fresh log and a fresh program; sets pid
# once run 1 has passed its check.
start_monitoring() {
    kill_recorded "$watched"
    rm -f "$watched.pids" "$watched.ran" "$(log_file)"
    x_start_program "$program" -auto
    pid=$X_LAST_PID
    wait_for_entry "The application was started successfully." 30 || fail "monitoring did not start"
}

# Checks that the utility ended by itself with status 0, its log ending with
# <entries...> (one a line), the profile untouched and runs <alive...> alive.
check_end() {
    local -n expected_entries=$1 alive_runs=$2
    local inode=$3 run want
    x_wait_exit "$pid" 20 || fail "the utility still runs"
    ((X_EXIT_STATUS == 0)) || fail "the utility ended with status $X_EXIT_STATUS"
    want=$(printf '%s\n' "${expected_entries[@]}")
    [[ "$(log_entries | tail -n "${#expected_entries[@]}")" == "$want" ]] ||
        fail "the log does not end with what was under way and the closing entry: $(log_entries)"
    log_holds "The application was restarted successfully." &&
        fail "a relaunch cut short was logged as checked"
    [[ "$(stat -c %i "$profile")" == "$inode" ]] || fail "the settings were saved"
    for run in "${alive_runs[@]}"; do
        kill -0 "$(recorded_pids "$watched" | sed -n "${run}p")" 2>/dev/null ||
            fail "run $run of the program has ended"
    done
    [[ "$(recorded_pids "$watched" | wc -l)" == "${alive_runs[-1]}" ]] ||
        fail "the program was started $(recorded_pids "$watched" | wc -l) times"
}

for signal in TERM HUP INT; do
    x_step "SIG$signal while monitoring: the closing entry, status 0, the program running"
    start_monitoring
    inode=$(stat -c %i "$profile")
    kill "-$signal" "$pid"
    # shellcheck disable=SC2034  # read through namerefs
    entries=("$closed") runs=(1)
    check_end entries runs "$inode"

    x_step "SIG$signal during a relaunch's five seconds: the relaunch as far as known, then the closing entry"
    start_monitoring
    inode=$(stat -c %i "$profile")
    wait_for_run "$watched" 2 30 || fail "the program was not started again"
    kill "-$signal" "$pid"
    # shellcheck disable=SC2034
    entries=("$cut_relaunch" "$closed") runs=(2)
    check_end entries runs "$inode"
done

x_step "SIGTERM while the question to close is open: nobody answers it, the end goes on"
start_monitoring
inode=$(stat -c %i "$profile")
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
x_key "$main" Escape || fail "could not press Escape"
box=$(x_wait_window "$box_title") || fail "Escape asked nothing"
kill -TERM "$pid"
# shellcheck disable=SC2034
entries=("$closed") runs=(1)
check_end entries runs "$inode"
log_holds_times "$closed" 1 || fail "the closing entry is there more than once"

x_step "the X server goes away: the closing entry, status 0, the program running"
start_monitoring
inode=$(stat -c %i "$profile")
kill -KILL "$X_SESSION_SERVER_PID"
# shellcheck disable=SC2034
entries=("$closed") runs=(1)
check_end entries runs "$inode"

# The X server again, after a case that killed it.
restart_x_server() {
    x__start_xvfb || fail "Xvfb did not start again"
    x__start_wm || fail "openbox did not start again"
}

x_step "the X server goes away during the start's wait: the start cut short, the closing entry, status 0"
restart_x_server
kill_recorded "$watched"
rm -f "$watched.pids" "$watched.ran" "$(log_file)"
inode=$(stat -c %i "$profile")
x_start_program "$program" -auto
pid=$X_LAST_PID
wait_for_entry "Starting the application..." 30 || fail "the start did not begin"
wait_for_run "$watched" 1 10 || fail "the program was not started"
kill -KILL "$X_SESSION_SERVER_PID"
# shellcheck disable=SC2034
entries=("$cut_start" "$closed") runs=(1)
check_end entries runs "$inode"

x_step "the X server goes away during the stop's wait: the relaunch, the stop, the closing entry, status 0"
restart_x_server
kill_recorded "$watched"
rm -f "$watched.pids" "$watched.ran" "$(log_file)"
inode=$(stat -c %i "$profile")
start_utility
x_click "$main" "${at_start[@]}" || fail "could not click Start"
wait_for_entry "The application was started successfully." 30 || fail "monitoring did not start"
wait_for_run "$watched" 2 30 || fail "the program was not started again"
x_click "$main" "${at_stop[@]}" || fail "could not click Stop"
wait_for_entry "Stopping monitoring the application..." 10 || fail "the stop did not begin"
kill -KILL "$X_SESSION_SERVER_PID"
# shellcheck disable=SC2034
entries=("Stopping monitoring the application..." "$cut_relaunch"
    "The monitoring was stopped successfully." "$closed") runs=(2)
check_end entries runs "$inode"

echo "PASS: the end of a session"
