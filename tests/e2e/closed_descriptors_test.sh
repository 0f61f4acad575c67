#!/usr/bin/env bash
# Started with descriptors 0, 1 and 2 closed, the utility finds /dev/null on
# each of them, and so does the program it starts; its own files, such as the
# log, lie above them. Monitoring with -auto works as usual.
# Usage: closed_descriptors_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

# Prints where descriptors 0, 1 and 2 of process <pid> lead, blank-separated.
standard_descriptors() {
    local fd
    for fd in 0 1 2; do
        printf '%s ' "$(readlink "/proc/$1/fd/$fd" || echo closed)"
    done
}

x_step "started with 0, 1 and 2 closed and with -auto, the utility starts the program"
# shellcheck disable=SC2016  # expanded by the inner shell
x_start_program sh -c 'exec "$@" 0<&- 1>&- 2>&-' sh "$program" -auto
utility=$X_LAST_PID
wait_for_entry "The application was started successfully." 30 || fail "no started entry"
wait_for_run "$watched" 1 5 || fail "the program is not running"
monitored=$(recorded_pids "$watched" | sed -n 1p)

x_step "0, 1 and 2 of the utility and of the program lead to /dev/null"
readonly expected="/dev/null /dev/null /dev/null "
[[ "$(standard_descriptors "$utility")" == "$expected" ]] ||
    fail "the utility's 0, 1 and 2 lead to: $(standard_descriptors "$utility")"
[[ "$(standard_descriptors "$monitored")" == "$expected" ]] ||
    fail "the program's 0, 1 and 2 lead to: $(standard_descriptors "$monitored")"

x_step "the log file is open above them"
log=$(realpath "$(log_file)")
log_fd=""
for fd in "/proc/$utility/fd/"*; do
    [[ "$(readlink "$fd")" == "$log" ]] && log_fd=${fd##*/}
done
[[ -n "$log_fd" ]] || fail "the utility does not hold the log open"
((log_fd > 2)) || fail "the log is descriptor $log_fd"

echo "PASS: started with the standard descriptors closed"
