#!/usr/bin/env bash
# Boltmender next to two ready-made supervisors, Debian's supervisord and
# runit's runsv, all three watching the same long-running test program
# (idle_child.c) in the same run: the utility is the real binary with "-auto"
# on a private Xvfb with openbox (tests/e2e/x_session.sh), supervisord and runsv
# run with configuration of their own in the session's temporary folder.
# Prints, for each supervisor, its resident memory once settled, the processor
# time it takes while the program runs undisturbed, and how long it takes from a
# SIGKILL of the program until a replacement runs; then the utility's figures
# divided by the others'. Prints figures only: it never fails on them.
# Installs the Debian packages supervisor and runit when they are missing.
# Usage: side_by_side_bench.sh [--idle-seconds N] [--kills N] [--boltmender PATH]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

usage() {
    cat <<EOF
usage: side_by_side_bench.sh [--idle-seconds N] [--kills N] [--boltmender PATH]
  --idle-seconds N   how long to count processor time while nothing happens (default 60)
  --kills N          how many times to kill each supervisor's program (default 3)
  --boltmender PATH  the utility to run (default $repo/build/app/Boltmender)
EOF
}

idle_seconds=60
kills=3
boltmender="$repo/build/app/Boltmender"
while (($#)); do
    case $1 in
    --idle-seconds) idle_seconds=${2:-} && shift 2 ;;
    --kills) kills=${2:-} && shift 2 ;;
    --boltmender) boltmender=${2:-} && shift 2 ;;
    -h | --help) usage && exit 0 ;;
    *) usage >&2 && exit 2 ;;
    esac
done
[[ "$idle_seconds" =~ ^[1-9][0-9]*$ && "$kills" =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
if [[ ! -x "$boltmender" ]]; then
    echo "side_by_side_bench.sh: no program at $boltmender; build it with" >&2
    echo "  cmake -S $repo -B $repo/build && cmake --build $repo/build --target Boltmender" >&2
    echo "or name another one with --boltmender PATH" >&2
    exit 2
fi
boltmender=$(realpath "$boltmender")

# The utility's own timings, which decide when a kill may fall and what its
# restart time can be.
readonly survival_s=5 check_interval_s=11
# A kill inside supervisord's startsecs or the utility's survival wait counts as
# a failed start (supervisord backs off, the utility gives up), so every program
# has run this long before it is killed.
readonly settle_us=$(((survival_s + 1) * 1000000))
# The utility's kills fall this long after one of its checks, so that each of
# them waits for nearly a whole check interval, the same every time, and so that
# the small drift of the predicted check times can never put a kill before a check.
readonly after_check_us=500000
# Longest wait for any replacement; far above the utility's 11 s.
readonly restart_timeout_s=60

# ---- Packages ----------------------------------------------------------------

# Installs supervisor and runit when their programs are missing, with no
# system-wide service of theirs left running afterwards.
install_missing() {
    local -a missing=() before=() after=()
    command -v supervisord >/dev/null || missing+=(supervisor)
    if ! command -v runsv >/dev/null || ! command -v sv >/dev/null; then missing+=(runit); fi
    ((${#missing[@]})) || return 0
    if ((EUID != 0)); then
        command -v sudo >/dev/null || { echo "installing ${missing[*]} needs root or sudo" >&2; exit 1; }
        pkg_sudo=(sudo)
    fi
    echo "Installing the missing packages: ${missing[*]}" >&2
    mapfile -t before < <(service_pids)
    local own_policy=0
    # Exit status 101 tells the packages' scripts not to start their services;
    # a policy that is already there is the machine's own and is kept.
    if [[ ! -e "$pkg_policy" ]]; then
        printf '#!/bin/sh\nexit 101\n' | "${pkg_sudo[@]}" tee "$pkg_policy" >/dev/null
        "${pkg_sudo[@]}" chmod 0755 "$pkg_policy"
        own_policy=1
        trap '"${pkg_sudo[@]}" rm -f "$pkg_policy"' EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM
    fi
    local status=0
    # apt's own output goes with the progress messages, away from the figures.
    {
        "${pkg_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
            { "${pkg_sudo[@]}" apt-get update && "${pkg_sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
                apt-get install -y --no-install-recommends "${missing[@]}"; }
    } >&2 || status=$?
    if ((own_policy)); then
        "${pkg_sudo[@]}" rm -f "$pkg_policy"
        trap - EXIT INT TERM
    fi
    # Should a service have started anyway, only the processes that the install
    # started are ended.
    mapfile -t after < <(service_pids)
    local pid
    for pid in "${after[@]}"; do
        [[ " ${before[*]} " == *" $pid "* ]] || "${pkg_sudo[@]}" kill -TERM "$pid" 2>/dev/null || true
    done
    ((status == 0)) || { echo "could not install ${missing[*]}" >&2; exit 1; }
}
pkg_sudo=()
pkg_policy=/usr/sbin/policy-rc.d
service_pids() { pgrep -x supervisord || true; pgrep -x runsvdir || true; }
install_missing

# ---- Session -----------------------------------------------------------------

# Both files are sourced before the session starts: utility_helpers.sh may
# source x_session.sh itself, which resets the session's state.
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/x_session.sh
source "$here/../../tests/e2e/x_session.sh"
# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/utility_helpers.sh
source "$here/../../tests/e2e/utility_helpers.sh"
x_session_start ""

# The profile and the supervisors' files take paths as they are, unquoted.
[[ "$X_SESSION_DIR" =~ ^[A-Za-z0-9/._-]+$ ]] ||
    fail "the temporary folder $X_SESSION_DIR holds characters that would need quoting; set TMPDIR"

readonly names=(Boltmender supervisord runsv)
declare -A sup_pid=() pid_file=() child=() since_us=() restarts=() last_restart=()
svdir="$X_SESSION_DIR/runit/idle"

side_cleanup() {
    set +e
    # Each supervisor is ended its own way first, so that none starts the
    # program again while the others go; what is left is swept up below.
    if [[ -n "${sup_pid[supervisord]:-}" ]]; then
        x__terminate "${sup_pid[supervisord]}"
    fi
    if [[ -n "${sup_pid[runsv]:-}" ]] && x__alive "${sup_pid[runsv]}"; then
        timeout 10 sv exit "$svdir" >/dev/null 2>&1
        x__terminate "${sup_pid[runsv]}"
    fi
    if [[ -n "${sup_pid[Boltmender]:-}" ]]; then
        x__terminate "${sup_pid[Boltmender]}"
    fi
    local name pid
    for name in "${names[@]}"; do
        [[ -n "${pid_file[$name]:-}" ]] || continue
        for pid in $(child_pids "${pid_file[$name]}"); do
            x__alive "$pid" && kill -KILL "$pid" 2>/dev/null
        done
    done
    x__cleanup
}
trap side_cleanup EXIT

# ---- Time without forks --------------------------------------------------------

# A pipe that never delivers anything: reading it with a time-out sleeps without
# starting a process, which matters in the 10 ms polling loop.
exec {nap_fd}<> <(:)
nap() { read -r -t "$1" -u "$nap_fd" _ || true; }

# Stores the time now, in microseconds since the epoch, in variable <name>.
stamp() {
    # A name of its own, so that it never hides the caller's variable.
    local stamp_now=$EPOCHREALTIME
    printf -v "$1" '%s' "${stamp_now/[.,]/}"
}

# Sleeps until the time <us> from stamp.
sleep_until_us() {
    local now left
    stamp now
    while ((now < $1)); do
        left=$(($1 - now))
        nap "$((left / 1000000)).$(printf '%06d' $((left % 1000000)))"
        stamp now
    done
}

# ---- Figures of a process ------------------------------------------------------

# Prints field <key> (VmRSS, RssAnon...) of process <pid>'s status in KiB.
status_kib() {
    local key value rest
    while read -r key value rest; do
        [[ "$key" == "$2:" ]] && { echo "$value"; return 0; }
    done <"/proc/$1/status"
    echo 0
}

# Prints utime+stime of process <pid> (all its threads, ended ones included) in clock ticks.
cpu_ticks() {
    local stat
    read -r stat <"/proc/$1/stat"
    # The fields after the command name, which may itself hold blanks; utime and
    # stime are fields 14 and 15 of the whole line.
    local -a field
    read -r -a field <<<"${stat##*) }"
    echo $((field[11] + field[12]))
}

# Prints "<tid>:<nanoseconds on a processor>" for each live thread of process <pid>, blank-separated.
thread_ns() {
    local task ns rest tid
    for task in /proc/"$1"/task/*; do
        tid=${task##*/}
        read -r ns rest <"$task/schedstat" 2>/dev/null && printf '%s:%s ' "$tid" "$ns"
    done
    echo
}

# Prints the nanoseconds spent on a processor between two thread_ns readings
# <before> and <after>. Threads are counted one by one, because Qt's pool threads
# end when idle and would take their whole past with them from a plain sum; the
# part of the period that an ended thread ran is missing, which for threads that
# end for idleness is next to nothing.
cpu_ns_between() {
    local -A start=()
    local entry total=0
    for entry in $1; do start[${entry%%:*}]=${entry#*:}; done
    for entry in $2; do total=$((total + ${entry#*:} - ${start[${entry%%:*}]:-0})); done
    echo "$total"
}

# Prints the pids that the test program wrote to <file>, one a line.
child_pids() {
    local pid rest
    while read -r pid rest; do echo "$pid"; done <"$1" 2>/dev/null
    return 0
}

# Waits until pid file <file> names a live process of the session other than
# <old>, polling every 10 ms [timeout s]; sets seen_pid, and seen_us to the
# moment that process began to run by its own line (by the poll without one).
seen_pid="" seen_us=0
wait_new_pid() {
    local file=$1 old=$2 timeout=${3:-$X_TIMEOUT} deadline pid started
    local -a lines
    deadline=$((SECONDS + timeout))
    while :; do
        lines=()
        [[ -s "$file" ]] && mapfile -t lines <"$file"
        pid="" started=""
        ((${#lines[@]})) && read -r pid started <<<"${lines[${#lines[@]} - 1]}"
        if [[ -n "$pid" && "$pid" != "$old" ]] && x__alive "$pid"; then
            stamp seen_us
            [[ "$started" =~ ^[0-9]+$ ]] && seen_us=$started
            seen_pid=$pid
            return 0
        fi
        ((SECONDS < deadline)) || return 1
        nap 0.01
    done
}

# ---- The test program and the three supervisors ----------------------------------

idle_child="$X_SESSION_DIR/idle_child"
if command -v cc >/dev/null; then
    cc -O2 -o "$idle_child" "$here/idle_child.c" || fail "could not compile idle_child.c"
else
    # Without a compiler a shell script does the same; sleep takes its place.
    # shellcheck disable=SC2016  # expanded by the script, not here
    printf '#!/bin/sh\necho "$$ $(date +%%s%%6N)" >>"$1"\nexec sleep 2147483647\n' >"$idle_child"
    chmod 0755 "$idle_child"
fi

for name in "${names[@]}"; do
    mkdir -p "$X_SESSION_DIR/$name"
    pid_file[$name]="$X_SESSION_DIR/$name/child.pids"
done

# supervisord: one program, everything it writes in its own folder.
sup_dir="$X_SESSION_DIR/supervisord"
cat >"$sup_dir/supervisord.conf" <<EOF
[unix_http_server]
file=$sup_dir/supervisor.sock
chmod=0700

[supervisord]
nodaemon=true
logfile=$sup_dir/supervisord.log
pidfile=$sup_dir/supervisord.pid
childlogdir=$sup_dir
directory=$sup_dir

[rpcinterface:supervisor]
supervisor.rpcinterface_factory = supervisor.rpcinterface:make_main_rpcinterface

[supervisorctl]
serverurl=unix://$sup_dir/supervisor.sock

[program:idle]
command=$idle_child ${pid_file[supervisord]}
startsecs=$survival_s
autorestart=true
redirect_stderr=true
stdout_logfile=$sup_dir/idle.log
EOF

# runsv: a service folder of its own, whose run script becomes the program.
mkdir -p "$svdir"
printf '#!/bin/sh\nexec %s %s\n' "$idle_child" "${pid_file[runsv]}" >"$svdir/run"
chmod 0755 "$svdir/run"

# The utility: the profile names the program, "-auto" starts monitoring at once.
write_profile "$idle_child ${pid_file[Boltmender]}"

echo "Side-by-side benchmark: Boltmender, supervisord and runsv watching the same idle program"
echo "Machine: $(nproc) processors, Linux $(uname -r); Xvfb $DISPLAY with openbox for Boltmender"
echo "Boltmender:  $boltmender -auto (survival ${survival_s} s, check interval ${check_interval_s} s)"
echo "supervisord: $(supervisord --version 2>/dev/null) (Debian supervisor $(dpkg-query -W -f '${Version}' supervisor 2>/dev/null || echo '?')), startsecs=$survival_s, autorestart=true"
echo "runsv:       Debian runit $(dpkg-query -W -f '${Version}' runit 2>/dev/null || echo '?'), run script execs the program"
echo "Idle period: ${idle_seconds} s; kills: $kills of each program"
echo

start_supervisor() {
    local name=$1
    shift
    X_WORK_DIR="$X_SESSION_DIR/$name"
    x_start_program "$@"
    sup_pid[$name]=$X_LAST_PID
    wait_new_pid "${pid_file[$name]}" "" || fail "$name did not start the program"
    child[$name]=$seen_pid
    since_us[$name]=$seen_us
}
start_supervisor supervisord supervisord -c "$sup_dir/supervisord.conf"
start_supervisor runsv runsv "$svdir"
start_supervisor Boltmender "$boltmender" -auto
# log_entries looks in X_WORK_DIR, the utility's folder.
deadline=$((SECONDS + 30))
until log_entries 2>/dev/null | grep -qxF "The application was started successfully."; do
    x__alive "${sup_pid[Boltmender]}" || fail "Boltmender ended before it reported the program started"
    ((SECONDS < deadline)) || fail "Boltmender did not report the program started within 30 s"
    nap 0.1
done
main=$(wait_for_managed_window "$main_title") || fail "Boltmender's window did not appear"
x_wait_wm_state "$main" Iconic 30 || fail "Boltmender's window is $(x_wm_state "$main"), not minimized"

# Settled: each program past its start-up check, and a few more seconds for the
# supervisors' own start-up work to be over.
for name in "${names[@]}"; do
    sleep_until_us $((since_us[$name] + settle_us + 2000000))
done

echo "Counting processor time over ${idle_seconds} s while the programs run undisturbed..." >&2
declare -A ticks0=() ns0=() ticks=() ns=() rss=() anon=()
for name in "${names[@]}"; do
    ticks0[$name]=$(cpu_ticks "${sup_pid[$name]}")
    ns0[$name]=$(thread_ns "${sup_pid[$name]}")
done
sleep "$idle_seconds"
hz=$(getconf CLK_TCK)
for name in "${names[@]}"; do
    x__alive "${sup_pid[$name]}" || fail "$name ended during the idle period"
    ticks[$name]=$((($(cpu_ticks "${sup_pid[$name]}") - ticks0[$name]) * 1000 / hz))
    ns[$name]=$(cpu_ns_between "${ns0[$name]}" "$(thread_ns "${sup_pid[$name]}")")
    rss[$name]=$(status_kib "${sup_pid[$name]}" VmRSS)
    # Most of VmRSS is shared code of libraries or an interpreter; RssAnon is the
    # memory the process has written itself.
    anon[$name]=$(status_kib "${sup_pid[$name]}" RssAnon)
done
for name in "${names[@]}"; do
    [[ "${child[$name]}" == "$(child_pids "${pid_file[$name]}" | tail -n 1)" ]] ||
        fail "$name started the program again while it ran undisturbed"
done

# Kills the program of supervisor <name> and adds the time until a replacement
# runs to restarts[name], in microseconds.
kill_and_time() {
    local name=$1 old=${child[$1]} killed_us
    stamp killed_us
    kill -KILL "$old"
    wait_new_pid "${pid_file[$name]}" "$old" "$restart_timeout_s" ||
        fail "$name did not start the program again within ${restart_timeout_s} s"
    last_restart[$name]=$((seen_us - killed_us))
    restarts[$name]+="${last_restart[$name]} "
    child[$name]=$seen_pid
    since_us[$name]=$seen_us
}

# The utility checks ${survival_s} s after a launch and then every
# ${check_interval_s} s, each interval counted from the end of the previous check.
next_check_kill_us() {
    local now due=$((since_us[Boltmender] + survival_s * 1000000 + after_check_us))
    stamp now
    while ((due < now)); do due=$((due + check_interval_s * 1000000)); done
    echo "$due"
}

# Prints microseconds <us> as milliseconds with one decimal, rounded like printf %.1f.
ms() {
    local tenths=$((($1 + 50) / 100))
    printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}

echo "Killing each program $kills times (SIGKILL) and timing its replacement..." >&2
for ((round = 1; round <= kills; round++)); do
    for name in supervisord runsv; do
        sleep_until_us $((since_us[$name] + settle_us))
        kill_and_time "$name"
    done
    sleep_until_us "$(next_check_kill_us)"
    kill_and_time Boltmender
    printf '  kill %d: Boltmender %s ms   supervisord %s ms   runsv %s ms\n' "$round" \
        "$(ms "${last_restart[Boltmender]}")" "$(ms "${last_restart[supervisord]}")" "$(ms "${last_restart[runsv]}")"
done
# The utility logs each relaunch once its survival wait is over; a relaunch it
# did not report would be a fault, not a figure.
relaunch_entry="The termination of the application was detected. The application was restarted successfully."
deadline=$((SECONDS + survival_s + 5))
until (($(log_entries | grep -cxF "$relaunch_entry" || true) >= kills)) || ((SECONDS >= deadline)); do
    nap 0.1
done
relaunched=$(log_entries | grep -cxF "$relaunch_entry" || true)
((relaunched == kills)) || echo "note: Boltmender's log reports $relaunched relaunches, not $kills" >&2

# Prints "median min max" of the microsecond values in <list>, in milliseconds.
restart_stats() {
    local -a values
    read -r -a values <<<"$1"
    printf '%s\n' "${values[@]}" | sort -n | awk '{ v[NR] = $1 / 1000 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}

echo
printf '%-12s %12s %9s   %-34s   %s\n' "" "VmRSS" "RssAnon" "processor time over ${idle_seconds} s idle" \
    "SIGKILL to replacement running, ms"
printf '%-12s %12s %9s   %14s %19s   %10s  %-18s  %s\n' supervisor KiB KiB "utime+stime, ms" "on-CPU (finer), ms" \
    median min..max "replacement starts"
declare -A restart_median=()
# What decides each supervisor's restart time, printed beside it.
declare -A restart_reason=(
    [Boltmender]="at its next check: ${check_interval_s} s interval, by design"
    [supervisord]="on its main loop's next turn (1 s wait)"
    [runsv]="at once"
)
for name in "${names[@]}"; do
    read -r median low high < <(restart_stats "${restarts[$name]}")
    restart_median[$name]=$median
    printf '%-12s %12d %9d   %14d %19.2f   %10.1f  %-18s  %s\n' "$name" "${rss[$name]}" "${anon[$name]}" "${ticks[$name]}" \
        "$(awk -v ns="${ns[$name]}" 'BEGIN { print ns / 1e6 }')" "$median" "$(printf '%.1f..%.1f' "$low" "$high")" \
        "${restart_reason[$name]}"
done

echo
# Prints <a> / <b> as a ratio, or says why there is none.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else if (a > 0) print "n/a (divisor 0)"; else print "n/a (both 0)" }'; }
for other in supervisord runsv; do
    printf 'Boltmender / %-11s  memory %s (RssAnon %s), idle processor time %s, on-CPU %s, restart time %s\n' "$other" \
        "$(ratio "${rss[Boltmender]}" "${rss[$other]}")" "$(ratio "${anon[Boltmender]}" "${anon[$other]}")" \
        "$(ratio "${ticks[Boltmender]}" "${ticks[$other]}")" \
        "$(ratio "${ns[Boltmender]}" "${ns[$other]}")" \
        "$(ratio "${restart_median[Boltmender]}" "${restart_median[$other]}")"
done

echo
met() { if (($1 <= $2)); then echo met; else echo "NOT met"; fi; }
echo "Target: Boltmender's VmRSS at most supervisord's: ${rss[Boltmender]} KiB vs ${rss[supervisord]} KiB: $(met "${rss[Boltmender]}" "${rss[supervisord]}")"
echo "Target: Boltmender's idle processor time at most supervisord's: ${ticks[Boltmender]} ms vs ${ticks[supervisord]} ms: $(met "${ticks[Boltmender]}" "${ticks[supervisord]}")"
echo "Restart time: Boltmender's is set by its check interval, by design. It looks at the program"
echo "  ${check_interval_s} s after its previous look ended and relaunches at the first look that finds the"
echo "  program gone; the figure ends when the new process runs, before its ${survival_s} s survival wait ends,"
echo "  so it is the wait for the next look and nothing else. Here each kill fell $((after_check_us / 1000)) ms after a"
echo "  look, so each waited almost a whole interval; a kill at a random moment waits 0..${check_interval_s} s."
echo "  The others react to the child's exit at once (SIGCHLD): runsv starts the replacement right"
echo "  away; supervisord collects the exit at once and starts the replacement on the next turn of"
echo "  its main loop, after that loop's wait of up to 1 s."
