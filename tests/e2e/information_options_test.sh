#!/usr/bin/env bash
# "--help" and "--version" of the real program: their text on standard output,
# nothing on standard error, exit status 0, and no display needed at all (a
# display that cannot be reached would make any window-system start fail).
# Usage: information_options_test.sh BOLTMENDER VERSION
set -euo pipefail
usage="usage: information_options_test.sh BOLTMENDER VERSION"
program=$(realpath "${1:?$usage}")
version=${2:?$usage}
work=$(mktemp -d "${TMPDIR:-/tmp}/information_options_test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the program with <arguments> in a scratch folder, with no way to reach
# a display; leaves its output in $work/out and $work/err and its status in $status.
run() {
    status=0
    rm -rf "$work/cwd" "$work/config"
    mkdir "$work/cwd"
    (cd "$work/cwd" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000 XAUTHORITY=/nonexistent \
        XDG_CONFIG_HOME="$work/config" timeout 60 "$program" "$@" >"$work/out" 2>"$work/err") ||
        status=$?
}

expect_clean_exit() {
    ((status == 0)) || fail "$1: exit status $status, standard error: $(cat "$work/err")"
    [[ ! -s "$work/err" ]] || fail "$1 wrote to standard error: $(cat "$work/err")"
    # Answering must leave no trace: no log file, no settings.
    [[ -z "$(ls -A "$work/cwd")" && ! -e "$work/config" ]] ||
        fail "$1 left files behind: $(ls -A "$work/cwd" "$work/config" 2>/dev/null | tr '\n' ' ')"
}

for arguments in "--version" "-auto --version" "--version --help"; do
    echo "check: Boltmender $arguments prints exactly \"Boltmender Utility $version\""
    # shellcheck disable=SC2086 # the words are the arguments
    run $arguments
    expect_clean_exit "$arguments"
    [[ "$(cat "$work/out")" == "Boltmender Utility $version" ]] ||
        fail "$arguments printed: $(cat "$work/out")"
    [[ "$(tail -c1 "$work/out" | od -An -c | tr -d ' ')" == '\n' ]] || fail "$arguments: no line end"
done

for arguments in "--help" "-h" "-auto --help" "--help --version" "-h --version"; do
    echo "check: Boltmender $arguments prints the usage: the switches, the settings and the log"
    # shellcheck disable=SC2086 # the words are the arguments
    run $arguments
    expect_clean_exit "$arguments"
    name=${program##*/}
    for expected in "Usage: $name [-auto]" "  -auto " "  -h, --help " "  --version " \
        "\$XDG_CONFIG_HOME is ~/.config when it is not set" "\$XDG_CONFIG_HOME/Fenwyk/$name.conf" \
        "\$XDG_CONFIG_HOME/autostart/Boltmender.desktop" "Boltmender.log"; do
        grep -qF -- "$expected" "$work/out" || fail "$arguments: the usage lacks \"$expected\""
    done
    # A terminal is 80 columns wide.
    if long=$(awk 'length($0) > 79' "$work/out") && [[ -n "$long" ]]; then
        fail "$arguments: lines longer than 79 characters: $long"
    fi
done

echo "check: without either option the program does try the display, and fails without it"
run -auto
((status != 0 && status != 124)) ||
    fail "the program ran without a display (status $status); the checks above prove nothing"

echo "PASS: --help and --version"
