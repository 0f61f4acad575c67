#!/usr/bin/env bash
# The monitor benchmark of the Linux build and that of the Windows build under
# Wine, with the same options, in one table: each figure of both beside its
# target. The Windows one runs in a Wine prefix of its own, made first and
# removed afterwards. Prints figures only: it never fails on them (it fails
# when a program is missing, the options are wrong or the run is interrupted).
# Usage: wine_monitor_bench.sh [--linux-build DIR] [--windows-build DIR] [monitor_bench options]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)

usage() {
    cat <<EOF
usage: wine_monitor_bench.sh [--linux-build DIR] [--windows-build DIR] [monitor_bench options]
  --linux-build DIR    the Linux build folder (default $repo/build)
  --windows-build DIR  the Windows build folder (default $repo/build-windows)
  Any other option goes to both benchmarks: --wake-seconds N, --stop-runs N, --launch-runs N.
EOF
}

linux_build="$repo/build"
windows_build="$repo/build-windows"
options=()
while (($#)); do
    case $1 in
    --linux-build) linux_build=${2:?--linux-build needs a folder} && shift 2 ;;
    --windows-build) windows_build=${2:?--windows-build needs a folder} && shift 2 ;;
    -h | --help) usage && exit 0 ;;
    *) options+=("$1") && shift ;;
    esac
done

linux_bench="$linux_build/bench/monitor_bench"
windows_bench="$windows_build/bench/monitor_bench.exe"
for program in "$linux_bench" "$windows_bench" "$windows_build/bench/sleeper.exe"; do
    if [[ ! -f $program ]]; then
        echo "wine_monitor_bench.sh: $program is missing; build the target monitor_bench first" >&2
        exit 1
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine_monitor_bench.XXXXXX")
export WINEPREFIX="$scratch/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A console program needs no display, and none of Wine's windows should show
# on the user's desktop.
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The Linux run first: should it refuse the options, the prefix is not made for nothing.
echo "== Linux: $linux_bench ${options[*]}" >&2
status=0
"$linux_bench" "${options[@]}" >"$scratch/linux.txt" || status=$?
case $status in
0) ;;
2 | 130) exit "$status" ;;
*) echo "wine_monitor_bench.sh: the Linux benchmark ended with status $status" >&2 ;;
esac

echo "== Making a Wine prefix" >&2
began=$(date +%s.%N)
if ! wineboot -i >"$scratch/wineboot.txt" 2>&1; then
    cat "$scratch/wineboot.txt" >&2
    echo "wine_monitor_bench.sh: wineboot failed" >&2
    exit 1
fi
prefix_seconds=$(echo "$began $(date +%s.%N)" | awk '{ printf "%.1f", $2 - $1 }')
# The programs that wineboot started are gone before the measuring begins.
wineserver -w

echo "== Windows under Wine: $windows_bench ${options[*]}" >&2
status=0
wine "$windows_bench" "${options[@]}" >"$scratch/windows.txt" || status=$?
case $status in
0) ;;
130) exit "$status" ;;
*) echo "wine_monitor_bench.sh: the Windows benchmark ended with status $status" >&2 ;;
esac

echo
echo "Application monitor benchmark, Linux and Windows under Wine (options: ${options[*]:-the defaults})"
echo "Wine: $(wine --version 2>/dev/null); the prefix took ${prefix_seconds} s to make"
echo
# Each benchmark prints a table whose header line gives the columns' places;
# rows are matched by their figure up to its parenthesis (the runs or the
# seconds). Windows' lines end in CR LF.
awk '
function trim(text) { gsub(/^ +| +$/, "", text); return text }
function key(figure) { sub(/ \(.*$/, "", figure); return trim(figure) }
FNR == 1 { side = (FILENAME ~ /linux\.txt$/) ? "linux" : "windows"; in_table = 0 }
{ sub(/\r$/, "") }
/^Application monitor benchmark \(application: / {
    application[side] = substr($0, index($0, ": ") + 2); sub(/\)$/, "", application[side])
}
/^Children left running or unreaped: / { left[side] = $NF }
/^Figure / {
    measured_at = index($0, "Measured"); target_at = index($0, "Target"); result_at = index($0, "Result")
    in_table = 1; next
}
in_table && /^-+$/ { next }
in_table && /^$/ { in_table = 0; next }
in_table {
    figure = substr($0, 1, measured_at - 1)
    k = key(figure)
    # A row under another keeps its indent.
    sub(/ +$/, "", figure)
    if (!(k in seen)) { seen[k] = 1; order[++rows] = k; label[k] = figure }
    if (side == "linux") label[k] = figure
    cell = trim(substr($0, measured_at, target_at - measured_at))
    verdict = trim(substr($0, result_at))
    if (verdict != "") cell = cell " (" verdict ")"
    measured[k, side] = cell
    target = trim(substr($0, target_at, result_at - target_at))
    if (target != "") goal[k] = target
}
END {
    header[1] = "Figure"; header[2] = "Linux"; header[3] = "Windows under Wine"; header[4] = "Target"
    for (c = 1; c <= 4; ++c) width[c] = length(header[c])
    for (r = 1; r <= rows; ++r) {
        k = order[r]
        cells[r, 1] = label[k]
        cells[r, 2] = ((k, "linux") in measured) ? measured[k, "linux"] : "not run"
        cells[r, 3] = ((k, "windows") in measured) ? measured[k, "windows"] : "not run"
        cells[r, 4] = goal[k]
        for (c = 1; c <= 4; ++c) if (length(cells[r, c]) > width[c]) width[c] = length(cells[r, c])
    }
    row = "%-" width[1] "s | %-" width[2] "s | %-" width[3] "s | %s\n"
    printf row, header[1], header[2], header[3], header[4]
    rule = ""; for (i = 0; i < width[1] + width[2] + width[3] + width[4] + 9; ++i) rule = rule "-"
    print rule
    for (r = 1; r <= rows; ++r) printf row, cells[r, 1], cells[r, 2], cells[r, 3], cells[r, 4]
    print ""
    printf "Application: Linux %s; Windows %s\n", application["linux"], application["windows"]
    printf "Children left running or unreaped: Linux %s, Windows %s\n", \
        ("linux" in left) ? left["linux"] : "?", ("windows" in left) ? left["windows"] : "?"
}' "$scratch/linux.txt" "$scratch/windows.txt"
