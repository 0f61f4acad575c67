#!/usr/bin/env bash
# The Windows program at the end of a session (wineboot --end-session), and
# closed by an installer's Restart Manager (WM_QUERYENDSESSION, then
# WM_ENDSESSION, with ENDSESSION_CLOSEAPP; Wine has no Restart Manager, so the
# probe sends them as it would), while it monitors and while a relaunch waits
# out its five seconds: the question is answered yes, nothing is asked or
# saved, the program ends with status 0, and its log ends with what was under
# way and the closing entry; the watched program runs on. During a start's or
# a stop's wait, all of that is written before WM_ENDSESSION returns: the probe
# ends the process at once after it, as the system may. Started again as the
# restart is registered (with "-auto -resume <id>:<creation time>"; Wine cannot
# read a registration back, so the test makes the line), the utility takes over
# the program left running instead of starting a second one.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
wine_test_start "$@"

watch_recorded_program

readonly closed="Boltnemder was closed."
readonly cut_relaunch="The termination of the application was detected. The application was started again; Boltmender was closed before its five-second check was over."
readonly cut_start="The application was started; Boltmender was closed before its five-second check was over."
readonly started="The application was started successfully."
readonly stopping="Stopping monitoring the application..."
readonly stopped="The monitoring was stopped successfully."
readonly monitored_again="The application that was already running is monitored again; it was not started a second time."
readonly restarted="The termination of the application was detected. The application was restarted successfully."
readonly closeapp=1

# True once the watched program has recorded <count> runs.
runs_recorded() { (($(grep -c . "$record" 2>/dev/null) >= $1)); }

# Ends the utility as <trigger> does: wineboot, or the Restart Manager's messages.
end_session() {
    case $1 in
        wineboot) wine wineboot --end-session >/dev/null 2>&1 || fail "wineboot --end-session failed" ;;
        restart-manager)
            [[ "$(probe endsession "$main_title" "$closeapp")" == 1 ]] ||
                fail "the Restart Manager's question was not answered yes"
            ;;
    esac
}

# Checks the end: status 0, the log ending with <entries...>, nothing saved,
# the latest run <run> of the watched program alive.
check_end() {
    local run=$1 want
    shift
    x_wait_exit "$pid" 30 || fail "the program still runs"
    ((X_EXIT_STATUS == 0)) || fail "the program ended with status $X_EXIT_STATUS"
    want=$(printf '%s\n' "$@")
    [[ "$(log_entries | tail -n "$#")" == "$want" ]] ||
        fail "the log does not end with what was under way and the closing entry: $(log_entries)"
    log_holds "The application was restarted successfully." &&
        fail "a relaunch cut short was logged as checked"
    registry_value "$profile_key" AutoStart >/dev/null && fail "the settings were saved"
    watched_run_alive "$run" || fail "run $run of the watched program has ended"
    [[ "$(grep -c . "$record")" == "$run" ]] || fail "the watched program was started again"
}

for trigger in wineboot restart-manager; do
    x_step "$trigger while monitoring: the closing entry, status 0, the program running"
    rm -f "$record" "$(log_file)"
    start_windows_utility -auto
    wait_for_entry "The application was started successfully." 60 || fail "monitoring did not start"
    end_session "$trigger"
    check_end 1 "$closed"
    probe kill "$(tr -d '\r' <"$record")"

    x_step "$trigger during a relaunch's five seconds: the relaunch as far as known, then the closing entry"
    rm -f "$record" "$(log_file)"
    start_windows_utility -auto
    wait_for_entry "The application was started successfully." 60 || fail "monitoring did not start"
    kill_watched_run 1 || fail "could not end the watched program"
    # Its record, not the probe, tells at once that run 2 has started.
    x_wait_until 30 "" runs_recorded 2 || fail "the program was not started again"
    end_session "$trigger"
    check_end 2 "$cut_relaunch" "$closed"
    probe kill "$(tr -d '\r' <"$record" | sed -n 2p)"
done

# The Restart Manager's messages, the process ended as soon as WM_ENDSESSION
# returns; checks that the log ends with <entries...> and run <run> is alive.
close_during_wait() {
    local run=$1 want
    shift
    [[ "$(probe endsession "$main_title" "$closeapp" end)" == 1 ]] ||
        fail "the Restart Manager's question was not answered yes"
    x_wait_exit "$pid" 30 || fail "the program still runs"
    want=$(printf '%s\n' "$@")
    [[ "$(log_entries | tail -n "$#")" == "$want" ]] ||
        fail "the end was not written before WM_ENDSESSION returned: $(log_entries)"
    watched_run_alive "$run" || fail "run $run of the watched program has ended"
    [[ "$(grep -c . "$record")" == "$run" ]] || fail "the watched program was started again"
}

x_step "the Restart Manager during a start's wait: the start and the end written before WM_ENDSESSION returns"
rm -f "$record" "$(log_file)"
start_windows_utility -auto
wait_for_entry "Starting the application..." 60 || fail "the start did not begin"
log_holds "$started" && fail "the start was over before the test could close it"
close_during_wait 1 "$cut_start" "$closed"
probe kill "$(tr -d '\r' <"$record")"

x_step "the Restart Manager during a stop's wait: the relaunch, the stop and the end written before WM_ENDSESSION returns"
rm -f "$record" "$(log_file)"
start_windows_utility
click_control "$main_title" "$id_start" || fail "could not click Start"
wait_for_entry "$started" 60 || fail "monitoring did not start"
kill_watched_run 1 || fail "could not end the watched program"
x_wait_until 30 "" runs_recorded 2 || fail "the program was not started again"
click_control "$main_title" "$id_stop" || fail "could not click Stop"
wait_for_entry "$stopping" 30 || fail "the stop did not begin"
log_holds "$restarted" && fail "the relaunch was over before the test could close the utility"
close_during_wait 2 "$stopping" "$cut_relaunch" "$stopped" "$closed"
probe kill "$(tr -d '\r' <"$record" | sed -n 2p)"

x_step "started again as registered after the Restart Manager closed it: the program left running is taken over"
rm -f "$record" "$(log_file)"
start_windows_utility -auto
wait_for_entry "$started" 60 || fail "monitoring did not start"
identity=$(probe identity "$(tr -d '\r' <"$record")") || fail "no identity for the watched program"
end_session restart-manager
check_end 1 "$closed"
rm -f "$(log_file)"
start_windows_utility -auto -resume "$identity"
wait_for_entry "$monitored_again" 60 || fail "the program left running was not taken over"
[[ "$(grep -c . "$record")" == 1 ]] || fail "the program was started a second time"
watched_run_alive 1 || fail "the program left running has ended"
kill_watched_run 1 || fail "could not end the watched program"
wait_for_entry "$restarted" 30 || fail "the program taken over was not started again at its end"
wait_for_watched_run 2 30 || fail "run 2 of the watched program is not alive"
end_session restart-manager
x_wait_exit "$pid" 30 || fail "the program still runs"
((X_EXIT_STATUS == 0)) || fail "the program ended with status $X_EXIT_STATUS"
[[ "$(log_entries | tail -n 1)" == "$closed" ]] || fail "the log does not end with the closing entry"
probe kill "$(tr -d '\r' <"$record" | sed -n 2p)"

echo "PASS: the end of a session, and the Restart Manager, under Wine"
