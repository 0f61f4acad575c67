#!/usr/bin/env bash
# Start-up time and memory of the utility next to a minimal Qt Widgets dialog,
# both on the same private Xvfb with openbox (tests/e2e/x_session.sh).
# Start-up time: from just before the process is started until the window
# manager maps the frame around its window, which is when the window becomes
# viewable. Memory: VmRSS after a second of idling with the window shown.
# Prints figures; slowness never makes it fail.
# Usage: startup_bench.sh BOLTMENDER MINIMAL_DIALOG [RUNS]
set -euo pipefail
usage="usage: startup_bench.sh BOLTMENDER MINIMAL_DIALOG [RUNS]"
boltmender=$(realpath "${1:?$usage}")
minimal=$(realpath "${2:?$usage}")
runs=${3:-10}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/x_session.sh"

readonly boltmender_title="Boltmender Utility"
readonly minimal_title="Minimal Dialog"
# The utility's start-up may take at most this many times the minimal dialog's.
readonly startup_target=1.5

x_session_start ""

# Every window mapped on the root, stamped the moment the event arrives rather
# than found by polling, which would both lag and take processor time from the
# program being measured.
# shellcheck disable=SC2016  # expanded by the watcher, not here
x_start_program bash -c 'stdbuf -oL xev -root -event substructure |
    while IFS= read -r line; do
        if [[ "$line" == MapNotify* ]]; then
            IFS= read -r detail
            echo "$EPOCHREALTIME $detail"
        fi
    done'
maps=$X_LAST_STDOUT
# The watcher is ready once it has seen a probe window being mapped.
deadline=$((SECONDS + X_TIMEOUT))
until grep -q override "$maps"; do
    ((SECONDS < deadline)) || fail "the map watcher saw no window being mapped"
    x__probe_wm || true
done

# Prints the time at which the frame <id> was mapped, as seconds since the epoch.
mapped_at() {
    local pattern deadline=$((SECONDS + 10)) stamp
    pattern=$(printf ' window 0x%x,' "$1")
    while :; do
        stamp=$(awk -v pattern="$pattern" 'index($0, pattern) { print $1; exit }' "$maps")
        if [[ -n "$stamp" ]]; then
            echo "$stamp"
            return 0
        fi
        ((SECONDS < deadline)) || return 1
        sleep "$X_POLL"
    done
}

# Starts <program> in a fresh working folder, waits for its window <title>, sets
# measured_ms and measured_kib, and closes the program with Escape.
measure() {
    local program=$1 title=$2 started window frame mapped rss
    X_WORK_DIR=$(mktemp -d "$X_SESSION_DIR/run.XXXXXX")
    started=$EPOCHREALTIME
    x_start_program "$program"
    local pid=$X_LAST_PID
    window=$(x_wait_window "$title") || fail "no window \"$title\" from $program"
    frame=$(x_toplevel "$window") || fail "window $window has no frame"
    mapped=$(mapped_at "$frame") || fail "the map watcher did not see frame $frame being mapped"
    sleep 1
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    x_key "$window" Escape || fail "could not press Escape in \"$title\""
    x_wait_exit "$pid" || fail "$program did not end after Escape"
    ((X_EXIT_STATUS == 0)) || fail "$program ended with exit status $X_EXIT_STATUS"
    rm -rf "$X_WORK_DIR"
    measured_ms=$(awk -v started="$started" -v mapped="$mapped" \
        'BEGIN { printf "%.1f\n", (mapped - started) * 1000 }')
    measured_kib=$rss
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%s..%s", low, high }'; }

echo "Start-up benchmark on Xvfb $DISPLAY (1280x1024x24) with openbox, $(nproc) processors"
echo "Runs: $runs of each program, taking turns, after one warm-up run of each that is not counted"
measured_ms="" measured_kib=""
measure "$boltmender" "$boltmender_title"
measure "$minimal" "$minimal_title"

b_times=() b_rss=() m_times=() m_rss=()
for ((run = 1; run <= runs; run++)); do
    measure "$boltmender" "$boltmender_title"
    b_times+=("$measured_ms") b_rss+=("$measured_kib")
    measure "$minimal" "$minimal_title"
    m_times+=("$measured_ms") m_rss+=("$measured_kib")
    printf '  run %2d: Boltmender %7.1f ms %7d KiB   minimal_dialog %7.1f ms %7d KiB\n' \
        "$run" "${b_times[-1]}" "${b_rss[-1]}" "${m_times[-1]}" "${m_rss[-1]}"
done

b_time=$(printf '%s\n' "${b_times[@]}" | median)
m_time=$(printf '%s\n' "${m_times[@]}" | median)
b_mem=$(printf '%s\n' "${b_rss[@]}" | median)
m_mem=$(printf '%s\n' "${m_rss[@]}" | median)
echo
printf '%-16s %-28s %s\n' "" "start-up, ms" "VmRSS after 1 s, KiB"
printf '%-16s %8s  %-18s %8s\n' program median min..max median
printf '%-16s %8.1f  %-18s %8.0f\n' Boltmender "$b_time" "$(printf '%s\n' "${b_times[@]}" | range)" "$b_mem"
printf '%-16s %8.1f  %-18s %8.0f\n' minimal_dialog "$m_time" "$(printf '%s\n' "${m_times[@]}" | range)" "$m_mem"
awk -v bt="$b_time" -v mt="$m_time" -v bm="$b_mem" -v mm="$m_mem" -v target="$startup_target" 'BEGIN {
    time_ratio = bt / mt
    printf "Boltmender / minimal: start-up %.2fx (target at most %.1fx: %s), memory %.2fx (for comparison)\n",
        time_ratio, target, (time_ratio <= target) ? "met" : "NOT met", bm / mm
}'
