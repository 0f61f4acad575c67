#!/usr/bin/env bash
# Under a file-size limit that the log reaches within one entry, the utility
# is not ended by SIGXFSZ: the cut write is reported in one box at a time, the
# monitored program is started with the signal's default disposition, and a
# killed program is started again.
# Usage: file_size_limit_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watched="$X_SESSION_DIR/records-signals"
# SigIgn is the mask of ignored signals in hexadecimal, bit n-1 for signal n.
write_recorded_program "$watched" 'sed -n "s/^SigIgn:\t*//p" /proc/$$/status >> "$0.ignored"
exec sleep 600'
trap 'kill_recorded "$watched"; x__cleanup' EXIT
write_profile "$watched"

# Big enough for the files the program writes under the limit it inherits.
head -c 4096 /dev/zero | tr '\0' 'x' >"$(log_file)"
printf 'earlier run\r\r\n' >>"$(log_file)"
readonly limit=$(($(stat -c %s "$(log_file)") + 10))

# Closes every log-failure box that comes until run <count> of the program is
# alive and <boxes> boxes in all have been closed, checking that no two are
# ever open at once.
boxes_closed=0
close_log_boxes_until_run() {
    local count=$1 boxes=$2 deadline=$((SECONDS + 90)) found text
    until run_alive "$watched" "$count" && ((boxes_closed >= boxes)); do
        ((SECONDS < deadline)) || fail "run $count of the program did not come"
        if ! x_running "$pid"; then
            x_wait_exit "$pid" 5 || true
            fail "the utility ended with status $X_EXIT_STATUS"
        fi
        found=$({ xdotool search --onlyvisible --name "^$box_title\$" 2>/dev/null || true; } | wc -l)
        ((found <= 1)) || fail "$found boxes are open at once"
        if ((found == 1)); then
            box=$(x_wait_window "$box_title" 5) || continue
            text=$(box_text "$box") || fail "could not read the box"
            [[ "$text" == *"Boltmender.log"*"File too large"* ]] || fail "the box reads \"$text\""
            close_error_box "$box"
            boxes_closed=$((boxes_closed + 1))
        fi
        sleep 0.2
    done
}

x_step "started under the limit, the utility shows its window and starts the program"
x_start_program prlimit --fsize="$limit" "$program"
pid=$X_LAST_PID
main=$(x_wait_window "$main_title") || fail "the main window did not appear"
x_click "$main" "${at_start[@]}" || fail "could not click Start"
# The starting entry is cut, the started entry refused: one box, after the start.
close_log_boxes_until_run 1 1
x_running "$pid" || fail "the utility ended"
[[ "$(stat -c %s "$(log_file)")" == "$limit" ]] || fail "the log is not cut at the limit"
[[ "$(tail -c 24 "$(log_file)" | od -An -c | tr -d ' \n')" =~ ^earlierrun\\r\\r\\n[0-9]{2}/[0-9]{2}/[0-9]{2}[0-9]$ ]] ||
    fail "the log does not end with the start of the cut entry: $(tail -c 24 "$(log_file)" | od -An -c)"

x_step "the program does not inherit the ignored signal"
x_wait_until 10 "" test -s "$watched.ignored" || fail "the program recorded nothing"
mask=$(head -n 1 "$watched.ignored")
(((0x$mask >> 24 & 1) == 0)) || fail "the program starts with SIGXFSZ ignored (SigIgn $mask)"

x_step "a killed program is started again, the utility running on"
kill -KILL "$(recorded_pids "$watched" | sed -n 1p)"
close_log_boxes_until_run 2 2
x_running "$pid" || fail "the utility ended"
echo "PASS: a file-size limit"
