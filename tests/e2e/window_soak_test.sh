#!/usr/bin/env bash
# Thousands of relaunches through the real window, with the log box already at
# its bound: each relaunch must leave no descriptor, thread, zombie or memory
# behind, in the utility's own process. Runs a test build of the utility with
# short timings (tests/short_timings_boltmender.cpp).
# Usage: window_soak_test.sh BOLTMENDER_SHORT_TIMINGS OUTPUT_FOLDER [RELAUNCHES]
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
relaunches=${3:-2000}
utility_test_start "$@"

# Samples from this relaunch on; allocators and Qt's caches settle before it.
readonly warm_up=100
readonly sample_every=100
# Resident memory may differ from the warm-up sample by allocator noise only.
readonly rss_tolerance_kib=2048

# The program waits in cat on a named pipe until the script opens the pipe for
# writing and closes it: it lives past the survival wait however loaded the
# machine is, and ends when the script says so.
pipe="$X_SESSION_DIR/release"
mkfifo "$pipe"
watched="$X_SESSION_DIR/waits-on-pipe"
write_recorded_program "$watched" "exec cat '$pipe'"
trap 'kill_recorded "$watched"; x__cleanup' EXIT
write_profile "$watched"

# Prints descriptors, threads, VmRSS and RssAnon in KiB, and zombie children of <pid>.
usage_of() {
    local pid=$1 fds threads rss anon zombies
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
    zombies=$(ps --ppid "$pid" -o stat= | grep -c '^Z' || true)
    echo "$fds $threads $rss $anon $zombies"
}

# Counts the threads of Qt's global pool in <pid>: the first paint of the
# window fills large areas on them, and they end after 30 s without work.
pooled_threads() { cat "/proc/$1"/task/*/comm 2>/dev/null | grep -c '^Thread (pooled)$' || true; }

x_step "started with -auto, the window comes up minimized and monitoring, the log box full"
start_utility_minimized -auto

x_step "$relaunches relaunches, each program released once its entry is in the log"
# Entries as the log file receives them, one a line, as soon as they are written.
exec {entries}< <(tail -n +1 -F "$(log_file)" 2>/dev/null |
    grep --line-buffered -e "The application was started successfully." \
        -e "The application was restarted successfully." -e "WARNING!")
samples=()
done_relaunches=-1
started=$SECONDS
while ((done_relaunches < relaunches)); do
    IFS= read -r -t 60 -u "$entries" entry ||
        fail "no new entry within 60 s after $done_relaunches relaunches"
    [[ "$entry" != *WARNING!* ]] || fail "a relaunch failed after $done_relaunches: $entry"
    done_relaunches=$((done_relaunches + 1))
    # The new program waits on the pipe and the monitoring thread between
    # checks: what the process holds now is what it holds between relaunches.
    if ((done_relaunches == warm_up)); then
        # The program keeps running meanwhile, so the monitor keeps checking.
        deadline=$((SECONDS + 90))
        while (($(pooled_threads "$pid") > 0)); do
            ((SECONDS < deadline)) || fail "Qt's pool threads still run after 90 s"
            sleep 1
        done
    fi
    if ((done_relaunches == warm_up || (done_relaunches > warm_up &&
        (done_relaunches % sample_every == 0 || done_relaunches == relaunches)))); then
        samples+=("$done_relaunches $(usage_of "$pid")")
    fi
    # The last run is left running, so that the runs counted below are all.
    ((done_relaunches == relaunches)) && break
    timeout 30 sh -c ': > "$1"' sh "$pipe" || fail "the program did not open the pipe"
done
elapsed=$((SECONDS - started))
kill -0 "$pid" || fail "the utility ended during the soak"

echo "relaunch fds threads VmRSS_KiB RssAnon_KiB zombies"
printf '%s\n' "${samples[@]}"
echo "$relaunches relaunches in $elapsed s"
read -r _ warm_fds warm_threads warm_rss _ _ <<<"${samples[0]}"
for sample in "${samples[@]}"; do
    read -r at fds threads rss _ zombies <<<"$sample"
    ((fds == warm_fds)) || fail "descriptors: $fds at relaunch $at, $warm_fds at $warm_up"
    ((threads == warm_threads)) || fail "threads: $threads at relaunch $at, $warm_threads at $warm_up"
    ((zombies == 0)) || fail "$zombies zombie children at relaunch $at"
    ((rss <= warm_rss + rss_tolerance_kib)) ||
        fail "resident memory: $rss KiB at relaunch $at, $warm_rss KiB at $warm_up"
done
runs=$(recorded_pids "$watched" | wc -l)
((runs == relaunches + 1)) || fail "$runs runs of the program for $relaunches relaunches"

x_step "the log file holds every relaunch"
count=$(grep -c "The application was restarted successfully." "$(log_file)")
((count >= relaunches)) || fail "the log file holds $count relaunch entries"

echo "PASS: window soak"
