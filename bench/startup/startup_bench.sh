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
# moment. The two take turns in each round, each first in half of the rounds,
# and every figure is given as the ratio of each round's pair, with the spread
# of those ratios: a loaded machine moves both of a pair alike.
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

programs=(boltmender minimal)
for program in "${programs[@]}"; do
    declare -a "${program}_times=()" "${program}_paint=()" "${program}_cpu=()" "${program}_rss=()" "${program}_anon=()"
done
measure_program() {
    local -n times=${1}_times paint=${1}_paint cpu=${1}_cpu rss=${1}_rss anon=${1}_anon
    case $1 in
        boltmender) measure "$boltmender_title" "$boltmender" ;;
        minimal) measure "$minimal_title" "$minimal" ;;
    esac
    times+=("$measured_ms") paint+=("$measured_paint_ms") cpu+=("$measured_cpu_ms") rss+=("$measured_kib")
    anon+=("$measured_anon_kib")
}
print_last() {
    local -n last_paint=${1}_paint last_anon=${1}_anon
    printf '  %s %6.1f ms paint %5d KiB anon' "$1" "${last_paint[-1]}" "${last_anon[-1]}"
}
for ((run = 1; run <= runs; run++)); do
    for ((i = 0; i < ${#programs[@]}; i++)); do measure_program "${programs[(run + i) % ${#programs[@]}]}"; done
    printf '  round %2d:' "$run"
    for program in "${programs[@]}"; do print_last "$program"; done
    echo
done

echo
paired_header Boltmender minimal
paired_row "start-up to map, ms" "$wall_target" boltmender_times minimal_times
paired_row "start-up to first paint, ms" "$wall_target" boltmender_paint minimal_paint
paired_row "processor time, ms" "$cpu_target" boltmender_cpu minimal_cpu
paired_row "VmRSS, KiB" "$rss_target" boltmender_rss minimal_rss
paired_row "RssAnon, KiB" "$anon_target" boltmender_anon minimal_anon
