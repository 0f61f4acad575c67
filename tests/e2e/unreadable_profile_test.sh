#!/usr/bin/env bash
# A profile that cannot be read (a FIFO, a device, a folder, a file without
# read permission) is named in the log with why, and a close leaves it and the
# autostart entry beside it as they were, asking nothing.
# Usage: unreadable_profile_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

readonly profile="$XDG_CONFIG_HOME/Fenwyk/Boltmender.conf"
readonly autostart_entry="$XDG_CONFIG_HOME/autostart/Boltmender.desktop"
mkdir -p "$(dirname "$profile")" "$(dirname "$autostart_entry")"
printf '[Desktop Entry]\n' >"$autostart_entry"
entry_before=$(cat "$autostart_entry")
readonly entry_before
# Root reads any file whatever its mode: the program runs without that power.
as_a_user=()
if (($(id -u) == 0)); then
    readonly without='-dac_override,-dac_read_search'
    as_a_user=(setpriv "--inh-caps=$without" "--bounding-set=$without")
fi

# What stands at <path>, to tell that nothing replaced, wrote or filled it.
described() { stat -c '%F %a %i %s %y %N' "$1"; }

for form in FIFO device folder unreadable; do
    rm -rf "$profile" "$(log_file)"
    case $form in
        FIFO)
            x_step "a profile that is a FIFO"
            mkfifo "$profile"
            why="it is not a regular file"
            ;;
        device)
            x_step "a profile that is a device (a link to /dev/null)"
            ln -s /dev/null "$profile"
            why="it is not a regular file"
            ;;
        folder)
            x_step "a profile that is a folder"
            mkdir "$profile"
            why="Is a directory"
            ;;
        unreadable)
            x_step "a profile that the user may not read"
            printf '[Boltmender]\nCmdLine=sleep 1\nAutoStart=1\n' >"$profile"
            chmod 000 "$profile"
            why="Permission denied"
            ;;
    esac
    x_step "... is named in the log, and a close leaves it and the entry as they were"
    before=$(described "$profile")
    x_start_program "${as_a_user[@]}" "$program"
    pid=$X_LAST_PID
    main=$(x_wait_window "$main_title") || fail "the main window did not appear"
    wait_for_entry "* ERROR: The settings cannot be read from \"$profile\": $why. They are kept as they are, and closing the window saves nothing." 30 ||
        fail "the log does not say that the profile cannot be read"
    wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
    x_wait_exit "$pid" || fail "the utility still runs after closing"
    ((X_EXIT_STATUS == 0)) || fail "exit status $X_EXIT_STATUS"
    [[ "$(described "$profile")" == "$before" ]] || fail "the profile was $before, is $(described "$profile")"
    [[ "$(cat "$autostart_entry")" == "$entry_before" ]] || fail "the entry reads: $(cat "$autostart_entry")"
    [[ "$(log_entries | wc -l)" == 1 ]] || fail "the log holds more: $(log_entries)"
done
echo "PASS: a profile that cannot be read"
