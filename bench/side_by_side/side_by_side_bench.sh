#!/usr/bin/env bash
# Boltmender next to two ready-made supervisors, Debian's supervisord and
# runit's runsv, all three watching the same long-running test program
# (idle_child.c) in the same run: the utility is the real binary with "-auto"
# on a private Xvfb with openbox (tests/e2e/x_session.sh), supervisord and runsv
# run with configuration of their own in the session's temporary folder.
# Beside them, the minimal Qt dialog of bench/startup as the yardstick of what
# any Qt window costs. Prints, for each process, its memory (VmRSS, RssAnon,
# PSS and USS) and its processor time and wake-ups while the program runs
# undisturbed, with the utility's window minimized and then shown, and how long
# each supervisor takes from a SIGKILL at a random moment until a replacement
# runs; then the utility's figures divided by the others' beside the targets.
# Prints figures only: it never fails on them.
# Installs the Debian packages supervisor and runit when they are missing.
# Usage: side_by_side_bench.sh [--idle-seconds N] [--kills N] [--boltmender PATH] [--minimal PATH]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

usage() {
    cat <<EOF
usage: side_by_side_bench.sh [--idle-seconds N] [--kills N] [--boltmender PATH] [--minimal PATH]
  --idle-seconds N   how long to count processor time while nothing happens, once with the
                     utility's window minimized and once shown (default 60)
  --kills N          how many times to kill each supervisor's program (default 10)
  --boltmender PATH  the utility to run (default $repo/build/frontend/qt/Boltmender)
  --minimal PATH     the minimal Qt dialog (default $repo/build/bench/startup/minimal_dialog)
EOF
}

idle_seconds=60
kills=10
boltmender="$repo/build/frontend/qt/Boltmender"
minimal="$repo/build/bench/startup/minimal_dialog"
while (($#)); do
    case $1 in
    --idle-seconds) idle_seconds=${2:-} && shift 2 ;;
    --kills) kills=${2:-} && shift 2 ;;
    --boltmender) boltmender=${2:-} && shift 2 ;;
    --minimal) minimal=${2:-} && shift 2 ;;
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
if [[ ! -x "$minimal" ]]; then
    echo "side_by_side_bench.sh: no minimal dialog at $minimal; build it with" >&2
    echo "  cmake --build $repo/build --target minimal_dialog, or name it with --minimal PATH" >&2
    exit 2
fi
minimal=$(realpath "$minimal")

# The utility's own timings, which decide when a kill may fall and what its
# restart time can be.
readonly survival_s=5 check_interval_s=11
# A kill inside supervisord's startsecs or the utility's survival wait counts as
# a failed start (supervisord backs off, the utility gives up), so every program
# has run this long before it is killed.
readonly settle_us=$(((survival_s + 1) * 1000000))
# Each kill falls at a random moment within this long after the settling time:
# one whole check interval of the utility, so that every point of its cycle is
# as likely.
readonly random_span_us=$((check_interval_s * 1000000))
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

# Prints field <key> of <file>, a /proc file of "Key: value kB" lines, in KiB; 0 without it.
kib_field() {
    local key value rest
    while read -r key value rest; do
        [[ "$key" == "$2:" ]] && { echo "$value"; return 0; }
    done <"$1"
    echo 0
}

# Prints field <key> (VmRSS, RssAnon...) of process <pid>'s status in KiB.
status_kib() { kib_field "/proc/$1/status" "$2"; }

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

# Per-thread records of one idle period, keyed "<process name>:<tid>": on-CPU
# nanoseconds (schedstat) and context switches (voluntary + involuntary, each
# one a wake-up of that thread) when first and last seen.
declare -A t_first_ns=() t_last_ns=() t_first_cs=() t_last_cs=()

# Records every live thread of process <pid> under <name>. With <initial> 1 a
# thread's first reading is its count now; a thread first seen later began
# inside the period and counts from 0. Sampled every second, so that a thread
# that ends inside the period keeps what it did up to its last sample.
sample_threads() {
    local name=$1 pid=$2 initial=$3 task key ns rest status field value cs
    for task in /proc/"$pid"/task/*; do
        key="$name:${task##*/}"
        read -r ns rest <"$task/schedstat" 2>/dev/null || continue
        status=$(<"$task/status") 2>/dev/null || continue
        cs=0
        while read -r field value; do
            [[ "$field" == voluntary_ctxt_switches: || "$field" == nonvoluntary_ctxt_switches: ]] &&
                cs=$((cs + value))
        done <<<"$status"
        if [[ -z "${t_first_ns[$key]+set}" ]]; then
            if ((initial)); then t_first_ns[$key]=$ns t_first_cs[$key]=$cs; else t_first_ns[$key]=0 t_first_cs[$key]=0; fi
        fi
        t_last_ns[$key]=$ns t_last_cs[$key]=$cs
    done
}

# Prints "<on-CPU ns> <wake-ups> <threads seen> <threads that ended>" of <name>'s
# process <pid> over the period recorded, each thread by its own growth.
thread_totals() {
    local name=$1 pid=$2 key ns=0 cs=0 seen=0 ended=0
    for key in "${!t_first_ns[@]}"; do
        [[ "$key" == "$name:"* ]] || continue
        ns=$((ns + t_last_ns[$key] - t_first_ns[$key]))
        cs=$((cs + t_last_cs[$key] - t_first_cs[$key]))
        seen=$((seen + 1))
        [[ -d "/proc/$pid/task/${key#*:}" ]] || ended=$((ended + 1))
    done
    echo "$ns $cs $seen $ended"
}

# Prints field <key> (Pss, Private_Clean...) of process <pid>'s smaps_rollup in KiB.
rollup_kib() { kib_field "/proc/$1/smaps_rollup" "$2"; }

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

# The minimal Qt dialog, shown as it always is, in a folder of its own.
X_WORK_DIR="$X_SESSION_DIR/minimal"
mkdir -p "$X_WORK_DIR"
x_start_program "$minimal"
sup_pid[minimal]=$X_LAST_PID
x_wait_window "Minimal Dialog" >/dev/null || fail "the minimal dialog's window did not appear"
X_WORK_DIR="$X_SESSION_DIR/Boltmender"
readonly measured=(Boltmender supervisord runsv minimal)
sleep 2

# Measures every process over one idle period of <phase>: processor time,
# wake-ups and memory, in arrays indexed "<phase>:<name>".
declare -A ticks=() ns=() wakeups=() threads_seen=() threads_ended=() rss=() anon=() pss=() uss=()
measure_idle() {
    local phase=$1 name pid second t_ns t_cs t_seen t_ended
    declare -A start_ticks=()
    t_first_ns=() t_last_ns=() t_first_cs=() t_last_cs=()
    for name in "${measured[@]}"; do
        start_ticks[$name]=$(cpu_ticks "${sup_pid[$name]}")
        sample_threads "$name" "${sup_pid[$name]}" 1
    done
    for ((second = 1; second <= idle_seconds; second++)); do
        nap 1
        for name in "${measured[@]}"; do sample_threads "$name" "${sup_pid[$name]}" 0; done
    done
    local hz
    hz=$(getconf CLK_TCK)
    for name in "${measured[@]}"; do
        pid=${sup_pid[$name]}
        x__alive "$pid" || fail "$name ended during the idle period"
        ticks["$phase:$name"]=$((($(cpu_ticks "$pid") - start_ticks[$name]) * 1000 / hz))
        read -r t_ns t_cs t_seen t_ended < <(thread_totals "$name" "$pid")
        ns["$phase:$name"]=$t_ns
        wakeups["$phase:$name"]=$t_cs
        threads_seen["$phase:$name"]=$t_seen
        threads_ended["$phase:$name"]=$t_ended
        # Most of VmRSS is shared code of libraries or an interpreter, counted
        # in full by every process that maps it; PSS shares it out among them,
        # USS is what this process alone holds, RssAnon what it has written.
        rss["$phase:$name"]=$(status_kib "$pid" VmRSS)
        anon["$phase:$name"]=$(status_kib "$pid" RssAnon)
        pss["$phase:$name"]=$(rollup_kib "$pid" Pss)
        uss["$phase:$name"]=$(($(rollup_kib "$pid" Private_Clean) + $(rollup_kib "$pid" Private_Dirty)))
    done
    for name in Boltmender supervisord runsv; do
        [[ "${child[$name]}" == "$(child_pids "${pid_file[$name]}" | tail -n 1)" ]] ||
            fail "$name started the program again while it ran undisturbed"
    done
}

echo "Idle, Boltmender minimized: counting over ${idle_seconds} s while the programs run undisturbed..." >&2
measure_idle minimized
x_activate "$main" || fail "Boltmender's window could not be restored"
x_wait_wm_state "$main" Normal || fail "Boltmender's window did not return to Normal"
sleep 2
echo "Idle, Boltmender shown: counting over ${idle_seconds} s..." >&2
measure_idle shown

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

# Prints a moment at random within random_span_us after supervisor <name>'s
# program has run past the start-up checks.
random_kill_us() {
    local offset=$(((RANDOM * 32768 + RANDOM) % random_span_us))
    echo $((since_us[$1] + settle_us + offset))
}

# Prints microseconds <us> as milliseconds with one decimal, rounded like printf %.1f.
ms() {
    local tenths=$((($1 + 50) / 100))
    printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}

echo "Killing each program $kills times (SIGKILL) at random moments and timing its replacement..." >&2
for ((round = 1; round <= kills; round++)); do
    for name in supervisord runsv Boltmender; do
        sleep_until_us "$(random_kill_us "$name")"
        kill_and_time "$name"
    done
    printf '  kill %d: Boltmender %s ms   supervisord %s ms   runsv %s ms\n' "$round" \
        "$(ms "${last_restart[Boltmender]}")" "$(ms "${last_restart[supervisord]}")" "$(ms "${last_restart[runsv]}")" >&2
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

# Prints "median worst best" of the microsecond values in <list>, in milliseconds.
restart_stats() {
    local -a values
    read -r -a values <<<"$1"
    printf '%s\n' "${values[@]}" | sort -n | awk '{ v[NR] = $1 / 1000 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[NR], v[1] }'
}

for phase in minimized shown; do
    echo
    echo "Idle ${idle_seconds} s, Boltmender's window $phase (minimal_dialog always shown):"
    printf '%-14s %8s %8s %8s %8s   %10s %10s %9s %9s %8s\n' process "VmRSS" RssAnon PSS USS \
        "CPU ticks" "on-CPU" "wake-ups" "per min" "threads"
    printf '%-14s %8s %8s %8s %8s   %10s %10s %9s %9s %8s\n' "" KiB KiB KiB KiB ms ms "" "" "(ended)"
    for name in "${measured[@]}"; do
        key="$phase:$name"
        printf '%-14s %8d %8d %8d %8d   %10d %10.2f %9d %9.1f %4d (%d)\n' "$name" "${rss[$key]}" "${anon[$key]}" \
            "${pss[$key]}" "${uss[$key]}" "${ticks[$key]}" "$(awk -v ns="${ns[$key]}" 'BEGIN { print ns / 1e6 }')" \
            "${wakeups[$key]}" "$(awk -v n="${wakeups[$key]}" -v s="$idle_seconds" 'BEGIN { print n * 60 / s }')" \
            "${threads_seen[$key]}" "${threads_ended[$key]}"
    done
done
echo "  CPU ticks: utime+stime of /proc/<pid>/stat, all threads, ended ones included, in 10 ms ticks."
echo "  on-CPU and wake-ups: each thread's growth of schedstat and of its voluntary and involuntary"
echo "  context switches, sampled every second; a thread that began inside the period counts from 0,"
echo "  one that ended counts up to its last sample (threads: seen in the period, ended in brackets)."

echo
echo "SIGKILL at a random moment to replacement running, over $kills kills, ms:"
printf '%-14s %10s %10s %10s  %s\n' supervisor median worst best "replacement starts"
declare -A restart_median=() restart_worst=()
declare -A restart_reason=(
    [Boltmender]="at its next check: ${check_interval_s} s interval, by design (0..${check_interval_s} s, ~$((check_interval_s * 500)) ms on average)"
    [supervisord]="on its main loop's next turn (1 s wait)"
    [runsv]="at once"
)
for name in "${names[@]}"; do
    read -r median worst best < <(restart_stats "${restarts[$name]}")
    restart_median[$name]=$median restart_worst[$name]=$worst
    printf '%-14s %10.1f %10.1f %10.1f  %s\n' "$name" "$median" "$worst" "$best" "${restart_reason[$name]}"
done

# Prints <a> / <b> as a ratio, or says why there is none.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3fx", a / b; else if (a > 0) print "n/a (divisor 0)"; else print "n/a (both 0)" }'; }
# Prints one target line: <what>, <a>, <b>, <at most this ratio>.
target() {
    awk -v what="$1" -v a="$2" -v b="$3" -v limit="$4" 'BEGIN {
        if (b > 0) printf "  %-58s %10s / %-10s = %7.3fx  at most %.2fx  %s\n", what, a, b, a / b, limit, (a / b <= limit) ? "met" : "NOT met"
        else printf "  %-58s %10s / %-10s   n/a (divisor 0)\n", what, a, b
    }'
}

echo
echo "Targets (Boltmender / other, from this run; never failing it):"
for phase in minimized shown; do
    b="$phase:Boltmender" s="$phase:supervisord" m="$phase:minimal"
    target "PSS vs supervisord, window $phase, KiB" "${pss[$b]}" "${pss[$s]}" 1
    target "USS vs supervisord, window $phase, KiB" "${uss[$b]}" "${uss[$s]}" 1
    target "VmRSS vs minimal Qt dialog, window $phase, KiB" "${rss[$b]}" "${rss[$m]}" 1.05
    target "RssAnon vs minimal Qt dialog, window $phase, KiB" "${anon[$b]}" "${anon[$m]}" 1.10
    target "idle processor time vs supervisord, window $phase, ticks ms" "${ticks[$b]}" "${ticks[$s]}" 1
    target "idle wake-ups vs supervisord, window $phase" "${wakeups[$b]}" "${wakeups[$s]}" 1
done
echo
echo "Other ratios, for comparison:"
for other in supervisord runsv; do
    printf '  Boltmender / %-11s  VmRSS %s, RssAnon %s (minimized), on-CPU %s, restart median %s, worst %s\n' "$other" \
        "$(ratio "${rss[minimized:Boltmender]}" "${rss[minimized:$other]}")" \
        "$(ratio "${anon[minimized:Boltmender]}" "${anon[minimized:$other]}")" \
        "$(ratio "${ns[minimized:Boltmender]}" "${ns[minimized:$other]}")" \
        "$(ratio "${restart_median[Boltmender]}" "${restart_median[$other]}")" \
        "$(ratio "${restart_worst[Boltmender]}" "${restart_worst[$other]}")"
done
echo "Restart time: Boltmender's is set by its check interval, by design. It looks at the program"
echo "  ${check_interval_s} s after its previous look ended and relaunches at the first look that finds the"
echo "  program gone; the figure ends when the new process runs, before its ${survival_s} s survival wait ends,"
echo "  so it is the wait for the next look: 0..${check_interval_s} s for a kill at a random moment."
echo "  The others react to the child's exit at once (SIGCHLD): runsv starts the replacement right"
echo "  away; supervisord collects the exit at once and starts the replacement on the next turn of"
echo "  its main loop, after that loop's wait of up to 1 s."
