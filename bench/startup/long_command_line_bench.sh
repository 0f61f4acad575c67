#!/usr/bin/env bash
# What a long command line in the profile costs the utility's start: the time to
# the first paint and the private memory (RssAnon) at that paint and a second
# later, with a short line, a 1 MB one and a 10 MB one (longer than the system
# runs, so not read: it stays in the profile as it is), in rounds that take
# turns, each size first in one round out of three. Each figure is given
# beside the short line's, as the ratio of each round's pair with its spread.
# Prints figures; slowness never makes it fail.
# Usage: long_command_line_bench.sh BOLTMENDER DAMAGE_WATCH [ROUNDS]
set -euo pipefail
usage="usage: long_command_line_bench.sh BOLTMENDER DAMAGE_WATCH [ROUNDS]"
boltmender=$(realpath "${1:?$usage}")
watch=$(realpath "${2:?$usage}")
rounds=${3:-9}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
# shellcheck source-path=SCRIPTDIR source=startup_measure.sh
source "$(dirname "${BASH_SOURCE[0]}")/startup_measure.sh" "$watch"

readonly window_title="Boltmender Utility"
# With 1 MB, at most this many times the short line's; 10 MB at most the 1 MB's.
readonly paint_target=1.30 memory_target=1.50 refused_target=1.00
readonly sizes=(short 1MB 10MB)

# Words of a pasted command line, `bytes` long in all.
long_line() { yes 'argument' | head -c "$1" | tr '\n' ' ' || true; }
profile_lines=$(mktemp -d "$X_SESSION_DIR/lines.XXXXXX")
printf 'sleep 600' >"$profile_lines/short"
{ printf 'sleep 600 '; long_line $((1000000 - 10)); } >"$profile_lines/1MB"
{ printf 'sleep 600 '; long_line $((10000000 - 10)); } >"$profile_lines/10MB"
profile="$XDG_CONFIG_HOME/Fenwyk/$(basename "$boltmender").conf"
mkdir -p "$(dirname "$profile")"
line_size=short
write_profile() { { printf '[Boltmender]\nAutoStart=0\nCmdLine='; cat "$profile_lines/$line_size"; printf '\n'; } >"$profile"; }
MEASURE_SETUP=write_profile

declare -A paint=() anon=() settled=()
measure_size() {
    line_size=$1
    measure "$window_title" "$boltmender"
    paint[$1]+=" $measured_paint_ms" anon[$1]+=" $measured_paint_anon_kib" settled[$1]+=" $measured_anon_kib"
    # The profile is read, never rewritten, by a start that is not saved.
    cmp -s <(tail -c +34 "$profile" | head -c -1) "$profile_lines/$1" || fail "the $1 line is not in the profile as it was"
}

echo "Long command line benchmark on Xvfb $DISPLAY with openbox, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Rounds: $rounds, each starting the utility with a short line, a 1 MB one and a 10 MB one, after a warm-up of each"
for size in "${sizes[@]}"; do measure_size "$size"; done
paint=() anon=() settled=()
for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < ${#sizes[@]}; i++)); do measure_size "${sizes[(round + i) % ${#sizes[@]}]}"; done
    printf '  round %2d:' $((round + 1))
    for size in "${sizes[@]}"; do
        read -r -a p <<<"${paint[$size]}"
        read -r -a a <<<"${anon[$size]}"
        printf '  %s %7.1f ms paint %6d KiB anon' "$size" "${p[-1]}" "${a[-1]}"
    done
    echo
done

echo
paired_header "long" "other"
for figure in paint anon settled; do
    declare -n values=$figure
    read -r -a short <<<"${values[short]}"
    # shellcheck disable=SC2034  # read by paired_row through their names
    read -r -a one <<<"${values[1MB]}"
    # shellcheck disable=SC2034
    read -r -a ten <<<"${values[10MB]}"
    case $figure in
        paint) label="first paint, ms" target=$paint_target ;;
        anon) label="RssAnon at first paint, KiB" target=$memory_target ;;
        settled) label="RssAnon a second on, KiB" target=$memory_target ;;
    esac
    paired_row "1 MB / short: $label" "$target" one short
    paired_row "10 MB / 1 MB: $label" "$refused_target" ten one
    unset -n values
done
