#!/usr/bin/env bash
# Under a limit on open descriptors the log stays true and monitoring goes on.
# Where a relaunch finds no descriptor to await the program's end with, the log
# says so and the program is checked, and started again, all the same. Started
# with a limit that every descriptor it holds while monitoring reaches, the
# utility logs every relaunch, and its window still answers.
# Usage: descriptor_limit_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

# No shell between: a script's interpreter needs descriptors of its own.
write_profile "sleep 600"
readonly restarted="The termination of the application was detected. The application was restarted successfully."
readonly not_awaited="The end of the application cannot be awaited: Too many open files. Until it can, the application is checked about every eleven seconds and started again within that time of its end."

# The program the utility runs now.
monitored() { pgrep -P "$pid" -x sleep; }

# The lowest descriptor number process <pid> does not hold, also counting
# descriptor <freed> as free: a limit at that number leaves it none to open.
lowest_free() {
    local fd=0
    while [[ -e "/proc/$1/fd/$fd" && "$fd" != "${2:-}" ]]; do fd=$((fd + 1)); done
    echo "$fd"
}

# The descriptor through which process <pid> awaits its program's end.
pidfd_of() {
    local link
    for link in "/proc/$1/fd/"*; do
        [[ "$(readlink "$link")" == "anon_inode:[pidfd]" ]] && echo "${link##*/}"
    done
    return 0
}

# Kills the monitored program and waits up to <timeout> seconds for entry <count>
# of the relaunch.
kill_and_wait_for_relaunch() {
    local count=$1 timeout=$2 before
    before=$(monitored) || fail "no program runs before relaunch $count"
    kill -KILL "$before"
    wait_for_entry_count "$restarted" "$count" "$timeout" || fail "relaunch $count is not logged"
    [[ "$(monitored)" != "$before" ]] || fail "relaunch $count left no new program"
}

x_step "with -auto, the utility monitors"
start_utility_minimized -auto
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
log_holds "$not_awaited" && fail "the end of the program could be awaited, yet the log says otherwise"
full=$(lowest_free "$pid")
pidfd=$(pidfd_of "$pid")
[[ -n "$pidfd" ]] || fail "the utility awaits its program's end through no pidfd"

x_step "a relaunch that finds no descriptor free says so, and monitoring goes on"
prlimit --pid "$pid" --nofile="$(lowest_free "$pid" "$pidfd")" || fail "could not lower the limit"
kill_and_wait_for_relaunch 1 30
wait_for_entry_count "$not_awaited" 1 10 || fail "the log does not say the end cannot be awaited"
# Found by the periodic check, about eleven seconds on, then checked for five.
kill_and_wait_for_relaunch 2 40
wait_for_entry_count "$not_awaited" 2 10 || fail "the second relaunch's entry does not say it either"
[[ "$(log_entries | tail -n 1)" == "$not_awaited" ]] || fail "the log ends with: $(log_entries | tail -n 1)"
x_running "$pid" || fail "the utility ended"
child=$(monitored)
kill -TERM "$pid"
x_wait_exit "$pid" || fail "the utility did not end"
kill -KILL "$child"
rm -f "$(log_file)"

x_step "started with a limit of $full descriptors, every relaunch is logged"
x_start_program prlimit --nofile="$full" "$program" -auto
pid=$X_LAST_PID
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
for run in 1 2 3; do kill_and_wait_for_relaunch "$run" 30; done

x_step "the window still answers: Escape asks, Yes closes with the closing entry"
x_activate "$main" || fail "the minimized window could not be restored"
x_wait_wm_state "$main" Normal || fail "the window did not return to Normal"
x_key "$main" Escape || fail "could not press Escape"
box=$(x_wait_window "$box_title") || fail "Escape asked nothing"
x_key "$box" alt+y || fail "could not answer Yes"
x_wait_exit "$pid" || fail "the utility still runs after Yes"
((X_EXIT_STATUS == 0)) || fail "the utility ended with exit status $X_EXIT_STATUS"
wait_for_entry "Boltnemder was closed." 5 || fail "no closing entry"
echo "PASS: a limit on descriptors"
