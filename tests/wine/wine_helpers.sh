# shellcheck shell=bash
# What the end-to-end tests of the Windows program share: the X session and the
# log helpers of the Linux tests, a private Wine prefix in the session, and a
# probe that reads the Windows program's windows. A test script sources this
# file, then calls wine_test_start "$@".
#
# Usage of a test: SCRIPT BOLTMENDER_EXE OUTPUT_FOLDER, with WINDOW_PROBE and
# TEST_PROGRAM naming the test programs (the second is the core tests'
# program that does what its arguments say).

# shellcheck source=../e2e/utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/utility_helpers.sh"

# A fresh prefix takes seconds to make, many more on a busy machine.
: "${WINE_BOOT_TIMEOUT:=300}"

# Starts the X session and a private Wine prefix; sets program, output, probe
# and test_program, and the Windows paths of the working folder.
wine_test_start() {
    utility_test_start "$@"
    probe=$(realpath "${WINDOW_PROBE:?WINDOW_PROBE names the window probe}")
    test_program=$(realpath "${TEST_PROGRAM:?TEST_PROGRAM names the test program}")
    export WINEPREFIX="$X_SESSION_DIR/wineprefix"
    export WINEDEBUG=-all
    # No prompts to install the .NET and HTML engines, which nothing here uses.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # A copy of the tests' prefix where there is one: much quicker than a new one.
    if [[ -d "${WINE_TEMPLATE_PREFIX:-}" ]]; then
        cp -a "$WINE_TEMPLATE_PREFIX" "$WINEPREFIX" || fail "the Wine prefix could not be copied"
    else
        timeout "$WINE_BOOT_TIMEOUT" wineboot -i >"$X_LOG_DIR/wineboot.log" 2>&1 ||
            fail "the Wine prefix could not be made"
    fi
    # A test's programs live under C:\ with blanks in the path, as installed programs do.
    programs_dir="$WINEPREFIX/drive_c/Program Files/Bolt Mender"
    mkdir -p "$programs_dir"
    cp "$program" "$programs_dir/Boltmender.exe"
    program="$programs_dir/Boltmender.exe"
}

# The Windows path of Linux path <path>.
windows_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# Runs the window probe with <arguments...>; its output without CR.
probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; }

# Prints the text of the message box titled $box_title, the static texts one a line.
box_text() { probe text "$box_title" | grep -v '^$'; }

# Clicks control <id> of the window titled <title> with the mouse, through the X server.
click_control() {
    local -a at
    read -r -a at < <(probe center "$1" "$2") || return 1
    ((${#at[@]} == 2)) || return 1
    xdotool mousemove "${at[0]}" "${at[1]}" click 1
}

# True when control <id> of the main window is enabled.
control_enabled() { [[ "$(probe enabled "$main_title" "$1")" == 1 ]]; }

# The main window's controls, as the resources number them.
readonly id_command_line=1001
readonly id_auto_start=1003
readonly id_start=1004
readonly id_stop=1005
readonly id_save_settings=1006

# True when the main window shows the monitoring state.
shows_monitoring() { ! control_enabled "$id_start" && control_enabled "$id_stop"; }
shows_idle() { control_enabled "$id_start" && ! control_enabled "$id_stop"; }

readonly profile_key='HKCU\Software\Fenwyk\Boltmender\Boltmender'
readonly run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# Writes the profile with the command line <line>.
write_profile() {
    wine reg add "$profile_key" /v CmdLine /t REG_SZ /d "$1" /f >/dev/null 2>&1 ||
        fail "could not write the profile"
}

# Prints the data of registry value <name> under <key> as reg.exe shows it, or fails.
registry_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | grep . || return 1
}

# A program in the session that records its process id, then lives for ten
# minutes; its command line (in $watched_line) names its record, whose lines
# are Windows process ids.
watch_recorded_program() {
    watched="$programs_dir/watched.exe"
    cp "$test_program" "$watched"
    record="$X_SESSION_DIR/watched.record"
    watched_line="\"$(windows_path "$watched")\" record \"$(windows_path "$record")\" sleep 600000"
    write_profile "$watched_line"
}

# Waits until the watched program has run <count> times and its latest run is alive [timeout].
wait_for_watched_run() {
    local count=$1 timeout=${2:-$X_TIMEOUT}
    x_wait_until "$timeout" "wait_for_watched_run: run $count not alive" watched_run_alive "$count"
}

# True when run <count> of the watched program is alive.
watched_run_alive() {
    local latest
    latest=$(sed -n "${1}p" "$record" 2>/dev/null | tr -d '\r')
    [[ -n "$latest" ]] && probe alive "$latest" | grep -qx 1
}

# Ends run <count> of the watched program as a task manager would.
kill_watched_run() {
    probe kill "$(sed -n "${1}p" "$record" | tr -d '\r')"
}

# Starts the program under Wine [with arguments]; sets pid, and main once its
# window is managed (viewable or minimized).
start_windows_utility() {
    x_start_program wine "$program" "$@"
    pid=$X_LAST_PID
    main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
}
