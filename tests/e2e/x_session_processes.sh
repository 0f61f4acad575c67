# shellcheck shell=bash
# The programs a session starts and the processes it watches and ends: only
# those that carry the session's mark, since process ids are reused.
# Part of x_session.sh, which sources it: a test script sources that, not this.

# Starts a program in X_WORK_DIR with output to log files; sets X_LAST_PID, X_LAST_STDOUT and X_LAST_STDERR.
x_start_program() {
    local name
    name="$(basename "$1")-${#X_PROGRAM_PIDS[@]}"
    X_LAST_STDOUT="$X_LOG_DIR/$name.stdout"
    X_LAST_STDERR="$X_LOG_DIR/$name.stderr"
    (x__drop_slot && cd "$X_WORK_DIR" && exec "$@") >"$X_LAST_STDOUT" 2>"$X_LAST_STDERR" </dev/null &
    X_LAST_PID=$!
    X_PROGRAM_PIDS+=("$X_LAST_PID")
    X_PROGRAM_NAMES+=("$name")
    X_PROGRAM_STATUS+=("")
}

# True while process <pid>, started in this session, runs (ended but not yet reaped counts as ended).
x_running() { x__alive "$1"; }

# Waits until process <pid> (from x_start_program) has ended [timeout]; sets X_EXIT_STATUS; returns 1 while it still runs.
# shellcheck disable=SC2034  # X_EXIT_STATUS is for the test scripts
x_wait_exit() {
    local pid=$1 timeout=${2:-$X_TIMEOUT}
    x_wait_until "$timeout" "x_wait_exit: process $pid still runs" x__ended "$pid" || return 1
    X_EXIT_STATUS=0
    wait "$pid" 2>/dev/null || X_EXIT_STATUS=$?
    local i
    for i in "${!X_PROGRAM_PIDS[@]}"; do
        [[ "${X_PROGRAM_PIDS[i]}" == "$pid" ]] && X_PROGRAM_STATUS[i]=$X_EXIT_STATUS
    done
    return 0
}

x__alive() {
    local entry stat marked=1
    local -a fields
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    # The state and the parent follow the command name, which may itself hold blanks.
    read -r -a fields <<<"${stat##*) }"
    [[ "${fields[0]}" != Z ]] || return 1
    # A child of this shell cannot be replaced by another process before the
    # shell has reaped it; and until it has started its program it still has
    # the shell's own environment, without the mark.
    [[ "${fields[1]}" == "$BASHPID" ]] && return 0
    while IFS= read -r -d '' entry; do
        if [[ "$entry" == "X_SESSION_MARK=$X__MARK" ]]; then
            marked=0
            break
        fi
    done 2>/dev/null <"/proc/$1/environ"
    ((marked == 0))
}

# True when none of the given processes of this session runs.
x__all_ended() {
    local pid
    for pid in "$@"; do
        x__alive "$pid" && return 1
    done
    return 0
}

x__ended() { ! x__alive "$1"; }

# Prints the ids of the processes that carry this session's mark.
x__session_pids() {
    local dir
    for dir in /proc/[0-9]*; do
        x__alive "${dir#/proc/}" && echo "${dir#/proc/}"
    done
    return 0
}

# Ends the given processes of this session: TERM, up to 10 s to go, then KILL.
x__terminate() {
    local pid
    for pid in "$@"; do
        x__alive "$pid" && kill -TERM "$pid" 2>/dev/null
    done
    x_wait_until 10 "" x__all_ended "$@" || true
    for pid in "$@"; do
        x__alive "$pid" && kill -KILL "$pid" 2>/dev/null
        # Collects the exit of the shell's own children; others are not waited for.
        wait "$pid" 2>/dev/null
    done
    return 0
}
