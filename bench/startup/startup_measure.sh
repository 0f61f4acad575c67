# What the start-up benchmarks share (sourced): a private Xvfb with openbox
# (tests/e2e/x_session.sh), the watchers that stamp each map and each paint as
# the X server reports them, one program's start measured, and the figures of
# paired rounds. Needs damage_watch beside the programs it is given.
# Usage: source startup_measure.sh DAMAGE_WATCH
# shellcheck shell=bash
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/x_session.sh"
damage_watch=${1:?"usage: source startup_measure.sh DAMAGE_WATCH"}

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
x_start_program "$damage_watch"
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

# Starts <program> [arguments...] in a fresh working folder, waits for its
# window <title>, sets measured_ms, measured_paint_ms, measured_cpu_ms,
# measured_kib, measured_anon_kib (after a second of idling) and
# measured_paint_anon_kib (as soon as the first paint is seen), and closes the
# program with Escape. MEASURE_SETUP, when set, is run in the working folder
# first (with X_WORK_DIR set), to lay out what the program reads.
# shellcheck disable=SC2034  # the figures are read by the scripts that source this
measure() {
    local title=$1 started window frame mapped painted rss anon paint_anon cpu_ns
    shift
    local -a area
    X_WORK_DIR=$(mktemp -d "$X_SESSION_DIR/run.XXXXXX")
    [[ -z "${MEASURE_SETUP:-}" ]] || "$MEASURE_SETUP"
    started=$EPOCHREALTIME
    x_start_program "$@"
    local pid=$X_LAST_PID
    window=$(x_wait_window "$title") || fail "no window \"$title\" from $1"
    frame=$(x_toplevel "$window") || fail "window $window has no frame"
    mapped=$(mapped_at "$frame") || fail "the map watcher did not see frame $frame being mapped"
    read -r -a area < <(x_geometry "$window") || fail "window $window has no geometry"
    painted=$(painted_at "$started" "${area[@]}") || fail "nothing was drawn in window $window"
    paint_anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
    sleep 1
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
    cpu_ns=$(cat "/proc/$pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }')
    x_key "$window" Escape || fail "could not press Escape in \"$title\""
    x_wait_exit "$pid" || fail "$1 did not end after Escape"
    ((X_EXIT_STATUS == 0)) || fail "$1 ended with exit status $X_EXIT_STATUS"
    rm -rf "$X_WORK_DIR"
    measured_ms=$(awk -v started="$started" -v mapped="$mapped" \
        'BEGIN { printf "%.1f\n", (mapped - started) * 1000 }')
    measured_paint_ms=$(awk -v started="$started" -v painted="$painted" \
        'BEGIN { printf "%.1f\n", (painted - started) * 1000 }')
    measured_kib=$rss
    measured_anon_kib=$anon
    measured_paint_anon_kib=$paint_anon
    measured_cpu_ms=$(awk -v ns="$cpu_ns" 'BEGIN { printf "%.1f\n", ns / 1e6 }')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%s..%s", low, high }'; }

# Prints one row for two arrays of figures taken in the same rounds: both
# medians with their ranges, then the ratio of each round's pair, its median,
# its spread (best..worst) and what the spread supports against <target>: "met
# in every round" when even the worst round is within it, "met at the median"
# when only the median is, else "NOT met".
# Usage: paired_row NAME TARGET ARRAY ARRAY
paired_row() {
    local name=$1 target=$2 b m ratios
    local -n b_values=$3 m_values=$4
    b=$(printf '%s\n' "${b_values[@]}" | median)
    m=$(printf '%s\n' "${m_values[@]}" | median)
    ratios=$(for ((i = 0; i < ${#b_values[@]}; i++)); do
        awk -v b="${b_values[i]}" -v m="${m_values[i]}" 'BEGIN { if (m > 0) printf "%.4f\n", b / m }'
    done)
    awk -v name="$name" -v b="$b" -v m="$m" -v target="$target" \
        -v br="$(printf '%s\n' "${b_values[@]}" | range)" -v mr="$(printf '%s\n' "${m_values[@]}" | range)" \
        -v rm="$(median <<<"$ratios")" -v rr="$(range <<<"$ratios")" 'BEGIN {
        split(rr, spread, /\.\./)
        verdict = (spread[2] <= target) ? "met in every round" : (rm <= target) ? "met at the median" : "NOT met"
        printf "%-42s %9.1f %-17s %9.1f %-17s %6.3fx %-15s at most %.2fx  %s\n", name, b, br, m, mr, rm,
            sprintf("%.3f..%.3f", spread[1], spread[2]), target, verdict
    }'
}

# The header of paired_row's table, naming the two programs.
paired_header() {
    printf '%-42s %9s %-17s %9s %-17s %7s %-15s %-14s %s\n' "medians (min..max)" "$1" "" "$2" "" ratio \
        "spread" target result
}
