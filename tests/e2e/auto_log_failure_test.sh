#!/usr/bin/env bash
# At logon the log may not be writable: a file-size limit of 0 with a log
# already there, a full disk (a small tmpfs), a read-only log (the tmpfs
# mounted read-only). With -auto the program is started at once, no key
# pressed, and the log's box comes after; the entries are kept and written,
# in order, once the log can be written again. The tmpfs is mounted in a mount
# namespace of the utility's own (unshare), so no privilege is needed.
# Usage: auto_log_failure_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

# A recorded program that first lifts the utility's file-size limit for itself,
# so that it can record its runs, and records when each began.
watched="$X_SESSION_DIR/long-running"
# shellcheck disable=SC2016  # expanded by the program
printf '#!/bin/sh\nulimit -f unlimited\necho $$ >> "$0.pids"\ndate +%%s.%%N >> "$0.times"\nexec sleep 600\n' \
    >"$watched"
chmod 0755 "$watched"
trap 'kill_recorded "$watched"; x__cleanup' EXIT
write_profile "$watched"

# A whole page of a tmpfs, so that a full one has no room left for an entry.
earlier=$(printf 'x%.0s' $(seq 4079))$'\r\r\nearlier run\r\r\n'
readonly earlier
printf '%s' "$earlier" >"$X_SESSION_DIR/earlier"
readonly restarted="The termination of the application was detected. The application was restarted successfully."

# The utility's file <path> as the utility sees it (in its own mount namespace).
seen_by_utility() { echo "/proc/$pid/root$1"; }

# Starts <command...> (the utility with -auto, in some setting) and checks that
# the program runs before anything is answered, then that the log's box comes
# and names <cause>; sets pid. <log> is the log's path as the utility sees it.
start_and_expect_box() {
    local log=$1 cause=$2 started ran text
    shift 2
    kill_recorded "$watched"
    rm -f "$watched.pids" "$watched.times"
    started=$(date +%s.%N)
    x_start_program "$@"
    pid=$X_LAST_PID
    wait_for_run "$watched" 1 30 || fail "the program was not started while the log failed"
    ran=$(head -n 1 "$watched.times")
    echo "the program ran $(awk -v ran="$ran" -v started="$started" 'BEGIN { printf "%.2f", ran - started }') s after the utility was started"
    box=$(x_wait_window "$box_title" 40) || fail "no box said that the log failed"
    text=$(box_text "$box") || fail "could not read the box"
    [[ "$text" == *"Boltmender.log"*"$cause"* ]] || fail "the box reads \"$text\""
    cmp -s "$X_SESSION_DIR/earlier" "$(seen_by_utility "$log")" ||
        fail "the log changed while it could not be written"
    close_error_box "$box"
    x_running "$pid" || fail "the utility ended"
}

# Once the log can be written again, a relaunch's entry brings the kept ones
# with it: the log at <path> holds the earlier bytes, then the start, then the relaunch.
expect_kept_entries_written() {
    local log entries
    log=$(seen_by_utility "$1")
    kill -KILL "$(recorded_pids "$watched" | sed -n 1p)"
    wait_for_run "$watched" 2 30 || fail "the program was not started again"
    x_wait_until 30 "" grep -qF "$restarted" "$log" || fail "the relaunch was not logged: $(cat -A "$log")"
    cmp -s -n "${#earlier}" "$X_SESSION_DIR/earlier" "$log" || fail "the earlier bytes changed"
    entries=$(tr -d '\r' <"$log" | grep -o -e 'Starting the application\.\.\.' \
        -e 'The application was started successfully\.' -e "$restarted" | tr '\n' '|')
    [[ "$entries" == "Starting the application...|The application was started successfully.|$restarted|" ]] ||
        fail "the kept entries are not in order: $(cat -A "$log")"
    x_running "$pid" || fail "the utility ended"
    if xdotool search --onlyvisible --name "^$box_title\$" >/dev/null 2>&1; then
        fail "a box came though the log could be written"
    fi
}

# Ends the utility as the end of a session does.
end_utility() {
    kill -TERM "$pid"
    x_wait_exit "$pid" 20 || fail "the utility still runs"
    ((X_EXIT_STATUS == 0)) || fail "the utility ended with status $X_EXIT_STATUS"
}

x_step "a file-size limit of 0 with a log already there"
printf '%s' "$earlier" >"$(log_file)"
start_and_expect_box "$(log_file)" "File too large" prlimit --fsize=0:unlimited "$program" -auto
prlimit --pid "$pid" --fsize=unlimited:unlimited
expect_kept_entries_written "$(log_file)"
end_utility

# Runs the utility with -auto in folder <folder>, a tmpfs of its own mount
# namespace made of the earlier log and <prepare> (a shell command run there).
start_in_tmpfs() {
    local folder=$1 prepare=$2 cause=$3
    mkdir -p "$folder"
    # shellcheck disable=SC2016  # expanded by the inner shell
    start_and_expect_box "$folder/Boltmender.log" "$cause" \
        unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=64k tmpfs "$0" && cd "$0" &&
            printf "%s" "$1" >Boltmender.log && eval "$2" && exec "$3" -auto' \
        "$folder" "$earlier" "$prepare" "$program"
}

x_step "a full disk"
full="$X_SESSION_DIR/full"
# The filler takes what space the log would need.
start_in_tmpfs "$full" 'head -c 1M /dev/zero >filler 2>/dev/null || true' "No space left on device"
rm "$(seen_by_utility "$full")/filler"
expect_kept_entries_written "$full/Boltmender.log"
end_utility

x_step "a read-only log"
readonly_folder="$X_SESSION_DIR/read-only"
start_in_tmpfs "$readonly_folder" 'mount -o remount,ro "$0"' "Read-only file system"
nsenter --target "$pid" --user --mount mount -o remount,rw "$readonly_folder"
expect_kept_entries_written "$readonly_folder/Boltmender.log"
end_utility

echo "PASS: -auto with a log that cannot be written"
