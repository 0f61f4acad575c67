#!/usr/bin/env bash
# The real program at rest, on Linux and under Wine, on a private Xvfb with
# openbox: the context switches of every one of its threads, per minute, with
# its window minimized as "-auto" leaves it (still the active window), shown,
# and minimized again after having had the focus; its memory; under Wine also
# its wine server's switches, and a plain Win32 window beside it. Under Wine the
# set-up (a fresh prefix, the program started with "-auto") is made again and
# again, keeping a windowless program and a console one in turns, as a state
# that one start in several meets would not show in one.
# Prints figures; a figure never makes it fail.
# Usage: program_switches_bench.sh [--seconds N] [--setups N] [--linux-build DIR] [--windows-build DIR]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
seconds=30 setups=5 linux_build=build windows_build=build-windows
usage="usage: program_switches_bench.sh [--seconds N] [--setups N] [--linux-build DIR] [--windows-build DIR]"
while (($#)); do
    case $1 in
    --seconds) seconds=${2:?$usage} ;;
    --setups) setups=${2:?$usage} ;;
    --linux-build) linux_build=${2:?$usage} ;;
    --windows-build) windows_build=${2:?$usage} ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
    shift 2
done
[[ "$seconds" =~ ^[1-9][0-9]*$ && "$setups" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
linux_program=$(realpath "$linux_build/frontend/qt/Boltmender")
linux_sleeper=$(realpath "$linux_build/bench/sleeper")
windows_program=$(realpath -m "$windows_build/frontend/win32/Boltmender.exe")
windows_sleepers=("$(realpath -m "$windows_build/bench/windowless_sleeper.exe")"
    "$(realpath -m "$windows_build/bench/sleeper.exe")")
plain_window=$(realpath -m "$windows_build/bench/plain_window.exe")
# What Win32 itself says of a window, where the tests' probe is built.
window_probe=$(realpath -m "$windows_build/tests/wine/window_probe.exe")
# The Windows targets, on Windows' own 2 per minute of a check (about 5.5).
readonly minimized_target=30

# shellcheck source-path=SCRIPTDIR source=../tests/e2e/utility_helpers.sh
source "$here/../tests/e2e/utility_helpers.sh"
x_session_start ""

# Per-thread switches (voluntary + involuntary), keyed by tid, of the last snapshot.
declare -A first_cs=() thread_name=()
snapshot() {
    local pid=$1 task field value cs
    declare -gA snap_cs=()
    for task in /proc/"$pid"/task/*; do
        cs=0
        while read -r field value; do
            [[ "$field" == voluntary_ctxt_switches: || "$field" == nonvoluntary_ctxt_switches: ]] &&
                cs=$((cs + value))
        done <"$task/status" 2>/dev/null || continue
        snap_cs[${task##*/}]=$cs
        thread_name[${task##*/}]=$(<"$task/comm") 2>/dev/null || true
    done
}

# Prints "<name>  <per minute>" for every thread of <pid> over <seconds>, then
# the total; a thread that began meanwhile counts from 0.
count_switches() {
    local label=$1 pid=$2 tid total=0 rate
    snapshot "$pid"
    first_cs=()
    for tid in "${!snap_cs[@]}"; do first_cs[$tid]=${snap_cs[$tid]}; done
    sleep "$seconds"
    snapshot "$pid"
    printf '  %s (pid %s), context switches per minute, each thread:\n' "$label" "$pid"
    for tid in $(printf '%s\n' "${!snap_cs[@]}" | sort -n); do
        rate=$(awk -v d=$((snap_cs[$tid] - ${first_cs[$tid]:-0})) -v s="$seconds" 'BEGIN { printf "%.1f", d * 60 / s }')
        total=$((total + snap_cs[$tid] - ${first_cs[$tid]:-0}))
        printf '    %-8s %-16s %8s\n' "$tid" "${thread_name[$tid]:-?}" "$rate"
    done
    last_rate=$(awk -v d="$total" -v s="$seconds" 'BEGIN { printf "%.1f", d * 60 / s }')
    printf '    %-25s %8s\n' "all threads" "$last_rate"
}

# Prints RssAnon, PSS and USS (Private_Clean + Private_Dirty) of <pid> in KiB.
memory() {
    local anon
    anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$1/status")
    awk -v anon="$anon" '/^Pss:/ { pss = $2 } /^Private_(Clean|Dirty):/ { uss += $2 }
        END { printf "RssAnon %d KiB, PSS %d KiB, USS %d KiB\n", anon, pss, uss }' "/proc/$1/smaps_rollup"
}

# The wine server of our prefix.
our_wineserver() {
    local pid
    for pid in $(pgrep -x 'wineserver(64)?' || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "$pid"; return 0; }
    done
    return 1
}

# The processes of our prefix, the wine server's clients, and what each has
# switched in all: "<pid> <name> <switches>" a line.
prefix_processes() {
    local pid
    for pid in $(pgrep . || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        echo "$pid $(<"/proc/$pid/comm") $(cat /proc/"$pid"/task/*/status 2>/dev/null |
            awk '/ctxt_switches/ { s += $2 } END { print s + 0 }')"
    done 2>/dev/null
}

# Prints the growth per minute of each process in <before> and <after>
# (prefix_processes' lines), busiest first.
process_rates() {
    awk -v s="$seconds" 'NR == FNR { before[$1] = $3; next }
        { printf "    %-8s %-16s %8.1f\n", $1, $2, ($3 - (($1 in before) ? before[$1] : 0)) * 60 / s }' \
        <(echo "$1") <(echo "$2") | sort -k3 -nr
}

# Whether window <id> is the window manager's active window.
is_active() {
    local active
    active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*window id # //p')
    ((active == $1)) 2>/dev/null && echo "active" || echo "not active"
}

# Prints the switches per minute of thread <tid> in the last count_switches.
thread_rate() {
    awk -v d=$((snap_cs[$1] - ${first_cs[$1]:-0})) -v s="$seconds" 'BEGIN { printf "%.1f", d * 60 / s }'
}

# What Win32 says of the window titled <title>: whether it is minimized, which
# control has the focus and which shows the thread's caret (a blinking caret
# wakes its thread twice a second).
win32_view() {
    local probe=(wine "$window_probe")
    printf 'iconic %s, focus on %s, caret %s' "$("${probe[@]}" iconic "$1" 2>/dev/null | tr -d '\r')" \
        "$("${probe[@]}" focus "$1" 2>/dev/null | tr -d '\r')" "$("${probe[@]}" caret "$1" 2>/dev/null | tr -d '\r')"
}

# Counts <label>'s switches over one period and, with a wine <server>, the
# server's and its clients'; leaves the program's rate in last_rate.
measure_period() {
    local label=$1 pid=$2 server=$3 title=$4 server_before clients_before
    [[ -n "$server" ]] && server_before=$(awk '/ctxt_switches/ { s += $2 } END { print s }' /proc/"$server"/task/*/status) && clients_before=$(prefix_processes)
    count_switches "$label" "$pid"
    # The window's thread: the process's first (under Wine, the program's main thread).
    last_window_rate=$(thread_rate "$pid")
    if [[ -n "$server" ]]; then
        [[ ! -f "$window_probe" ]] || echo "  as Win32 sees it at the end: $(win32_view "$title")"
        echo "  wine server: $(awk -v b="$server_before" -v s="$seconds" '/ctxt_switches/ { n += $2 } END { printf "%.1f", (n - b) * 60 / s }' /proc/"$server"/task/*/status) per minute; its clients meanwhile, switches per minute:"
        process_rates "$clients_before" "$(prefix_processes)"
    fi
    echo "  $(memory "$pid")"
}

# Measures <label>'s process <pid>, window <main>, minimized as it is, then
# shown, then minimized again; the rows go to the summary: all threads' rates
# and, in brackets, the window's thread's.
declare -a summary=() windows_minimized=()
measure_window() {
    local label=$1 pid=$2 window=$3 server=${4:-} title=${5:-} minimized shown again
    echo "$label, window minimized ($(x_wm_state "$window")), $(is_active "$window"):"
    measure_period "$label" "$pid" "$server" "$title"
    minimized="$last_rate ($last_window_rate)"
    x_activate "$window" || fail "$label's window could not be shown"
    sleep 2
    echo "$label, window shown and active:"
    measure_period "$label" "$pid" "$server" "$title"
    shown="$last_rate ($last_window_rate)"
    xdotool windowminimize "$window"
    x_wait_wm_state "$window" Iconic 30 || fail "$label's window did not minimize"
    sleep 2
    echo "$label, window minimized again after having had the focus, $(is_active "$window"):"
    measure_period "$label" "$pid" "$server" "$title"
    again="$last_rate ($last_window_rate)"
    summary+=("$(printf '%-62s %14s %16s %16s  %s' "$label" "$minimized" "$shown" "$again" "$(memory "$pid")")")
    [[ "$label" != Boltmender.exe* ]] || windows_minimized+=("${minimized%% *}" "${again%% *}")
}

echo "Program at rest: ${seconds} s a period, Xvfb $DISPLAY with openbox, $(nproc) processors"

# Linux: the real program with "-auto", keeping the sleeper.
X_WORK_DIR="$X_SESSION_DIR/linux"
mkdir -p "$X_WORK_DIR"
write_profile "$linux_sleeper $X_SESSION_DIR/linux.record"
x_start_program "$linux_program" -auto
linux_pid=$X_LAST_PID
main=$(wait_for_managed_window "$main_title") || fail "the Linux window did not appear"
x_wait_wm_state "$main" Iconic 30 || fail "the Linux window is $(x_wm_state "$main"), not minimized"
wait_for_entry "The application was started successfully." 30 || fail "the Linux program did not start the sleeper"
sleep 2
measure_window "Boltmender (Linux, Qt)" "$linux_pid" "$main"
kill "$linux_pid"
x_wait_exit "$linux_pid" || true
kill "$(cut -d' ' -f1 "$X_SESSION_DIR/linux.record")" 2>/dev/null || true

# One set-up under Wine: a fresh prefix, the program with "-auto" keeping
# <sleeper>, measured; then, in the first set-up, the plain window in the same prefix.
windows_setup() {
    local label=$1 kept=$2 with_plain=$3 slug=$4 record sleeper
    export WINEPREFIX="$X_SESSION_DIR/wineprefix-$slug" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >"$X_LOG_DIR/wineboot-$slug.log" 2>&1 || fail "the Wine prefix could not be made"
    # The prefix's services go on starting for a while after wineboot returns.
    sleep 15
    X_WORK_DIR="$X_SESSION_DIR/windows-$slug"
    mkdir -p "$X_WORK_DIR"
    record=$(wine winepath -w "$X_SESSION_DIR/windows-$slug.record" 2>/dev/null | tr -d '\r')
    sleeper=$(wine winepath -w "$kept" 2>/dev/null | tr -d '\r')
    wine reg add 'HKCU\Software\Fenwyk\Boltmender\Boltmender' /v CmdLine /t REG_SZ \
        /d "\"$sleeper\" \"$record\"" /f >/dev/null 2>&1 || fail "could not write the profile"
    x_start_program wine "$windows_program" -auto
    windows_pid=$X_LAST_PID
    main=$(wait_for_managed_window "$main_title") || fail "the Windows window did not appear"
    x_wait_wm_state "$main" Iconic 30 || fail "the Windows window is $(x_wm_state "$main"), not minimized"
    wait_for_entry "The application was started successfully." 60 || fail "the Windows program did not start the sleeper"
    sleep 2
    server=$(our_wineserver) || fail "no wine server for $WINEPREFIX"
    measure_window "Boltmender.exe (Wine), $label" "$windows_pid" "$main" "$server" "$main_title"
    kill "$windows_pid"
    x_wait_exit "$windows_pid" || true

    if [[ "$with_plain" == yes && -f "$plain_window" ]]; then
        x_start_program wine "$plain_window"
        plain_pid=$X_LAST_PID
        plain=$(wait_for_managed_window "Plain Win32 Window") || fail "the plain window did not appear"
        x_activate "$plain" || true
        xdotool windowminimize "$plain"
        x_wait_wm_state "$plain" Iconic 30 || fail "the plain window did not minimize"
        sleep 2
        measure_window "plain Win32 window (Wine)" "$plain_pid" "$plain" "$server" "Plain Win32 Window"
        kill "$plain_pid"
        x_wait_exit "$plain_pid" || true
    fi
    # Ends what the prefix still runs, the sleeper the program kept among them.
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}

if [[ -x "$windows_program" && -f "${windows_sleepers[0]}" ]] && command -v wine >/dev/null; then
    for ((setup = 1; setup <= setups; setup++)); do
        for kept in "${windows_sleepers[@]}"; do
            [[ -f "$kept" ]] || continue
            windows_setup "set-up $setup, keeping $(basename "$kept")" "$kept" \
                "$( ((setup == 1)) && [[ "$kept" == "${windows_sleepers[0]}" ]] && echo yes || echo no)" \
                "$setup-$(basename "$kept" .exe)"
        done
    done
else
    echo "(the Windows build is not there: $windows_program)"
fi

echo
echo "switches per minute, all threads (the window's thread):"
printf '%-62s %14s %16s %16s  %s\n' "" minimized shown "minimized again" "memory at the end"
printf '%s\n' "${summary[@]}"
if ((${#windows_minimized[@]})); then
    printf 'Boltmender.exe minimized, worst of %d periods in %d set-ups: %s per minute\n' \
        "${#windows_minimized[@]}" $((${#windows_minimized[@]} / 2)) \
        "$(printf '%s\n' "${windows_minimized[@]}" | sort -n | tail -1)"
fi
echo "Target: Boltmender.exe minimized with the focus at most $minimized_target per minute"
