#!/usr/bin/env bash
# Start-up time and memory of the utility next to a minimal Qt Widgets dialog,
# both on the same private Xvfb with openbox (tests/e2e/x_session.sh).
# Start-up time: from just before the process is started until the window
# manager maps the frame around its window, which is when the window becomes
# viewable; and until the first paint, the first rectangle drawn inside the
# window, which the X server's DAMAGE extension reports (damage_watch, built
# beside minimal_dialog). Processor time: all
# threads' time on a processor (schedstat, nanoseconds) after a second of idling
# with the window shown, when start-up and first paint are long over. Memory:
# VmRSS and RssAnon at the same moment.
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
# The utility next to the minimal dialog, at most this many times.
readonly rss_target=1.05 anon_target=1.05 wall_target=1.05 cpu_target=1.05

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
# Every rectangle drawn on the screen, stamped the moment the server reports it.
x_start_program "$(dirname "$minimal")/damage_watch"
damage=$X_LAST_STDOUT
deadline=$((SECONDS + X_TIMEOUT))
until grep -qx ready "$damage"; do
    ((SECONDS < deadline)) || fail "damage_watch did not start"
    sleep "$X_POLL"
done
# The watcher is ready once it has seen a probe window being mapped.
deadline=$((SECONDS + X_TIMEOUT))
until grep -q override "$maps"; do
    ((SECONDS < deadline)) || fail "the map watcher saw no window being mapped"
    x__probe_wm "$deadline" || true
done

# Prints what awk <arguments...> first prints from <file>, a stamp, waiting up
# to ten seconds for the line it looks for.
first_stamp() {
    local file=$1 deadline=$((SECONDS + 10)) stamp
    shift
    while :; do
        stamp=$(awk "$@" "$file")
        if [[ -n "$stamp" ]]; then
            echo "$stamp"
            return 0
        fi
        ((SECONDS < deadline)) || return 1
        sleep "$X_POLL"
    done
}

# Prints the time at which the frame <id> was mapped, as seconds since the epoch.
# shellcheck disable=SC2016  # awk's fields, not the shell's
mapped_at() {
    first_stamp "$maps" -v pattern="$(printf ' window 0x%x,' "$1")" 'index($0, pattern) { print $1; exit }'
}

# Prints the time of the first rectangle drawn inside X Y WIDTH HEIGHT after
# <since>, as seconds since the epoch.
# shellcheck disable=SC2016  # awk's fields, not the shell's
painted_at() {
    first_stamp "$damage" -v since="$1" -v x="$2" -v y="$3" -v w="$4" -v h="$5" '
        NF == 5 && $1 >= since && $2 < x + w && $2 + $4 > x && $3 < y + h && $3 + $5 > y {
            print $1; exit }'
}

# Starts <program> in a fresh working folder, waits for its window <title>, sets
# measured_ms, measured_paint_ms, measured_cpu_ms, measured_kib and
# measured_anon_kib, and closes the program with Escape.
measure() {
    local program=$1 title=$2 started window frame mapped painted rss anon cpu_ns
    local -a area
    X_WORK_DIR=$(mktemp -d "$X_SESSION_DIR/run.XXXXXX")
    started=$EPOCHREALTIME
    x_start_program "$program"
    local pid=$X_LAST_PID
    window=$(x_wait_window "$title") || fail "no window \"$title\" from $program"
    frame=$(x_toplevel "$window") || fail "window $window has no frame"
    mapped=$(mapped_at "$frame") || fail "the map watcher did not see frame $frame being mapped"
    read -r -a area < <(x_geometry "$window") || fail "window $window has no geometry"
    painted=$(painted_at "$started" "${area[@]}") || fail "nothing was drawn in window $window"
    sleep 1
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
    cpu_ns=$(cat "/proc/$pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }')
    x_key "$window" Escape || fail "could not press Escape in \"$title\""
    x_wait_exit "$pid" || fail "$program did not end after Escape"
    ((X_EXIT_STATUS == 0)) || fail "$program ended with exit status $X_EXIT_STATUS"
    rm -rf "$X_WORK_DIR"
    measured_ms=$(awk -v started="$started" -v mapped="$mapped" \
        'BEGIN { printf "%.1f\n", (mapped - started) * 1000 }')
    measured_paint_ms=$(awk -v started="$started" -v painted="$painted" \
        'BEGIN { printf "%.1f\n", (painted - started) * 1000 }')
    measured_kib=$rss
    measured_anon_kib=$anon
    measured_cpu_ms=$(awk -v ns="$cpu_ns" 'BEGIN { printf "%.1f\n", ns / 1e6 }')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%s..%s", low, high }'; }

echo "Start-up benchmark on Xvfb $DISPLAY (1280x1024x24) with openbox, $(nproc) processors"
echo "Runs: $runs of each program, taking turns, after one warm-up run of each that is not counted"
measured_ms="" measured_paint_ms="" measured_kib="" measured_anon_kib="" measured_cpu_ms=""
measure "$boltmender" "$boltmender_title"
measure "$minimal" "$minimal_title"

b_times=() b_paint=() b_cpu=() b_rss=() b_anon=() m_times=() m_paint=() m_cpu=() m_rss=() m_anon=()
for ((run = 1; run <= runs; run++)); do
    measure "$boltmender" "$boltmender_title"
    b_times+=("$measured_ms") b_paint+=("$measured_paint_ms") b_cpu+=("$measured_cpu_ms") b_rss+=("$measured_kib")
    b_anon+=("$measured_anon_kib")
    measure "$minimal" "$minimal_title"
    m_times+=("$measured_ms") m_paint+=("$measured_paint_ms") m_cpu+=("$measured_cpu_ms") m_rss+=("$measured_kib")
    m_anon+=("$measured_anon_kib")
    printf '  run %2d: Boltmender %7.1f ms map %7.1f ms paint %6.1f ms CPU %6d KiB %5d KiB anon   minimal_dialog %7.1f ms map %7.1f ms paint %6.1f ms CPU %6d KiB %5d KiB anon\n' \
        "$run" "${b_times[-1]}" "${b_paint[-1]}" "${b_cpu[-1]}" "${b_rss[-1]}" "${b_anon[-1]}" \
        "${m_times[-1]}" "${m_paint[-1]}" "${m_cpu[-1]}" "${m_rss[-1]}" "${m_anon[-1]}"
done

# Prints one row: the figure, both medians and ranges, the ratio and the target.
row() {
    local name=$1 target=$2 b m
    shift 2
    local -n b_values=$1 m_values=$2
    b=$(printf '%s\n' "${b_values[@]}" | median)
    m=$(printf '%s\n' "${m_values[@]}" | median)
    awk -v name="$name" -v b="$b" -v m="$m" -v target="$target" \
        -v br="$(printf '%s\n' "${b_values[@]}" | range)" -v mr="$(printf '%s\n' "${m_values[@]}" | range)" 'BEGIN {
        ratio = (m > 0) ? b / m : 0
        printf "%-28s %9.1f %-19s %9.1f %-19s %6.3fx  at most %.2fx  %s\n", name, b, br, m, mr, ratio,
            target, (m > 0 && ratio <= target) ? "met" : "NOT met"
    }'
}

echo
printf '%-28s %9s %-19s %9s %-19s %7s  %-14s %s\n' "medians (min..max)" Boltmender "" minimal "" ratio target result
row "start-up to map, ms" "$wall_target" b_times m_times
row "start-up to first paint, ms" "$wall_target" b_paint m_paint
row "processor time, ms" "$cpu_target" b_cpu m_cpu
row "VmRSS, KiB" "$rss_target" b_rss m_rss
row "RssAnon, KiB" "$anon_target" b_anon m_anon
