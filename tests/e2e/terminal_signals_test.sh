#!/usr/bin/env bash
# The utility started from a terminal, monitoring with -auto: Ctrl+C typed into
# the terminal ends the utility as the end of a session does (the closing
# entry, status 0), and so does the hang-up when the terminal goes away, but
# neither reaches the monitored program, which runs on. The terminal is a real
# pseudo-terminal, held by script(1).
# Usage: terminal_signals_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

watch_long_running_program

# Runs the utility with -auto in new terminal <n>, whose input is a FIFO held
# open on descriptor 3, and waits for run <n> of the program. Sets terminal (the
# pid of script, which holds the terminal's master side) and program_run (the
# pid of that run).
start_in_terminal() {
    local n=$1 fifo="$X_SESSION_DIR/terminal-input-$1"
    mkfifo "$fifo"
    # The terminal's input comes from the FIFO, not from x_start_program's
    # /dev/null. -e: script ends with the utility's status, 128 + the signal
    # that ended it.
    # shellcheck disable=SC2016  # expanded by the inner shell
    x_start_program sh -c 'exec "$@" <"$0"' "$fifo" \
        env SHELL=/bin/sh script -qefc "exec '$program' -auto" /dev/null
    terminal=$X_LAST_PID
    # Opening the FIFO meets the terminal's own open of it; the descriptor stays
    # open, as a keyboard would, so the terminal never sees the end of its input.
    exec 3>"$fifo"
    wait_for_run "$watched" "$n" 30 || fail "run $n of the program was not started"
    program_run=$(recorded_pids "$watched" | sed -n "${n}p")
}

# True while program run <pid> exists and is not a zombie.
program_runs() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    stat=${stat##*) }
    [[ "${stat%% *}" != Z ]]
}

x_step "under a terminal, with -auto, the utility starts the program"
start_in_terminal 1
first=$program_run

x_step "Ctrl+C in the terminal ends the utility (SIGINT) with its closing entry, but not the program"
printf '\003' >&3
x_wait_exit "$terminal" || fail "the utility still runs after Ctrl+C"
((X_EXIT_STATUS == 0)) || fail "the utility ended with status $X_EXIT_STATUS"
[[ "$(log_entries | tail -n 1)" == "Boltnemder was closed." ]] || fail "no closing entry last: $(log_entries)"
exec 3>&-
# Long enough for a signal sent to the program to have ended it.
sleep 2
program_runs "$first" || fail "the program ended with the utility"
[[ "$(recorded_pids "$watched" | wc -l)" == 1 ]] || fail "the program was started again"

x_step "under a new terminal the utility starts the program a second time"
start_in_terminal 2
second=$program_run
main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
utility=$(x_window_pid "$main")
[[ -n "$utility" ]] || fail "the main window names no process"

x_step "the terminal goes away: the hang-up ends the utility but not the program"
kill -KILL "$terminal"
x_wait_exit "$terminal" || fail "the terminal still runs"
x_wait_until "$X_TIMEOUT" "" x__ended "$utility" || fail "the utility still runs after the hang-up"
log_holds_times "Boltnemder was closed." 2 || fail "no second closing entry: $(log_entries)"
exec 3>&-
sleep 2
program_runs "$second" || fail "the program ended with the utility"
program_runs "$first" || fail "the first run of the program has ended"
[[ "$(recorded_pids "$watched" | wc -l)" == 2 ]] || fail "the program was started again"

echo "PASS: terminal signals"
