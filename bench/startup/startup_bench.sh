#!/usr/bin/env bash
# Start-up time and memory of the utility next to a minimal Qt Widgets dialog
# with the same controls, both on the same private Xvfb with openbox.
# Start-up time: from just before the process is started until the window
# manager maps the frame around its window, which is when the window becomes
# viewable; and until the first paint, the first rectangle drawn inside the
# window, which the X server's DAMAGE extension reports (damage_watch, built
# beside minimal_dialog). Processor time: all threads' time on a processor
# (schedstat, nanoseconds) after a second of idling with the window shown, when
# start-up and first paint are long over. Memory: VmRSS and RssAnon at the same
# moment. The two take turns in each round, each first in every other round,
# and every figure is also given as the ratio of each round's pair, with the
# spread of those ratios: a loaded machine moves both of a pair alike.
# Prints figures; slowness never makes it fail.
# Usage: startup_bench.sh BOLTMENDER MINIMAL_DIALOG [RUNS]
set -euo pipefail
usage="usage: startup_bench.sh BOLTMENDER MINIMAL_DIALOG [RUNS]"
boltmender=$(realpath "${1:?$usage}")
minimal=$(realpath "${2:?$usage}")
runs=${3:-10}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=startup_measure.sh
source "$(dirname "${BASH_SOURCE[0]}")/startup_measure.sh" "$(dirname "$minimal")/damage_watch"

readonly boltmender_title="Boltmender Utility"
readonly minimal_title="Minimal Dialog"
# The utility next to the minimal dialog, at most this many times.
readonly rss_target=1.05 anon_target=1.05 wall_target=1.05 cpu_target=1.05

echo "Start-up benchmark on Xvfb $DISPLAY (1280x1024x24) with openbox, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Rounds: $runs, each running both programs, in turns, after one warm-up run of each that is not counted"
measure "$boltmender_title" "$boltmender"
measure "$minimal_title" "$minimal"

b_times=() b_paint=() b_cpu=() b_rss=() b_anon=() m_times=() m_paint=() m_cpu=() m_rss=() m_anon=()
measure_boltmender() {
    measure "$boltmender_title" "$boltmender"
    b_times+=("$measured_ms") b_paint+=("$measured_paint_ms") b_cpu+=("$measured_cpu_ms") b_rss+=("$measured_kib")
    b_anon+=("$measured_anon_kib")
}
measure_minimal() {
    measure "$minimal_title" "$minimal"
    m_times+=("$measured_ms") m_paint+=("$measured_paint_ms") m_cpu+=("$measured_cpu_ms") m_rss+=("$measured_kib")
    m_anon+=("$measured_anon_kib")
}
for ((run = 1; run <= runs; run++)); do
    if ((run % 2)); then
        measure_boltmender
        measure_minimal
    else
        measure_minimal
        measure_boltmender
    fi
    printf '  round %2d: Boltmender %7.1f ms map %7.1f ms paint %6.1f ms CPU %6d KiB %5d KiB anon   minimal_dialog %7.1f ms map %7.1f ms paint %6.1f ms CPU %6d KiB %5d KiB anon\n' \
        "$run" "${b_times[-1]}" "${b_paint[-1]}" "${b_cpu[-1]}" "${b_rss[-1]}" "${b_anon[-1]}" \
        "${m_times[-1]}" "${m_paint[-1]}" "${m_cpu[-1]}" "${m_rss[-1]}" "${m_anon[-1]}"
done

echo
paired_header Boltmender minimal
paired_row "start-up to map, ms" "$wall_target" b_times m_times
paired_row "start-up to first paint, ms" "$wall_target" b_paint m_paint
paired_row "processor time, ms" "$cpu_target" b_cpu m_cpu
paired_row "VmRSS, KiB" "$rss_target" b_rss m_rss
paired_row "RssAnon, KiB" "$anon_target" b_anon m_anon
