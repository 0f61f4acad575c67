#!/usr/bin/env bash
# The window's icon at every size a desktop asks for: without an installed
# theme icon, _NET_WM_ICON holds the compiled-in 16 to 48 pixel images and the
# 64, 128 and 256 pixel ones drawn from the scalable icon; with one installed
# in the hicolor theme (here a red square, to tell it apart), the window
# carries the theme's. A screenshot at QT_SCALE_FACTOR=2 shows the result.
# Usage: window_icon_test.sh BOLTMENDER OUTPUT_FOLDER
set -euo pipefail
# shellcheck source=utility_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/utility_helpers.sh"
utility_test_start "$@"

# Opaque red, the theme icon's colour, as _NET_WM_ICON holds it (ARGB).
readonly opaque_red=4294901760

# Starts the utility with <environment...>, checks that each of <sizes> is
# there and visible and, with "red" as <theme>, all red as the theme's image is.
check_icons() {
    local theme=$1 shot=$2 sizes=$3 images size visible red
    shift 3
    x_start_program env "$@" "$program"
    pid=$X_LAST_PID
    main=$(wait_for_managed_window "$main_title") || fail "the main window did not appear"
    images=$(x_icon_sizes "$main" "$opaque_red")
    echo "    _NET_WM_ICON: $(awk '{ printf "%s ", $1 }' <<<"$images")"
    for size in $sizes; do
        read -r _ visible red < <(awk -v size="${size}x$size" '$1 == size' <<<"$images") ||
            fail "_NET_WM_ICON has no ${size}x$size image"
        ((visible > 0)) || fail "the ${size}x$size image is fully transparent"
        if [[ "$theme" == red ]]; then
            ((red == size * size)) || fail "the ${size}x$size image is not the theme's ($red red pixels)"
        else
            ((red == 0)) || fail "the ${size}x$size image is red without a theme icon"
        fi
    done
    x_screenshot "$main" "$output/$shot" || fail "no screenshot"
    x_key "$main" Escape || fail "could not press Escape"
    x_wait_exit "$pid" || fail "the program still runs"
}

x_step "no theme icon installed: the compiled-in images, 16 to 256 pixels"
check_icons none window-icon.png "16 32 48 64 128 256"
# Qt gives the window manager its images in device pixels: twice each size,
# the 96 pixel one drawn from the 128 pixel one, never from a smaller one.
x_step "at twice the scale: the large images are still there, drawn, not magnified"
check_icons none window-icon-scale-2.png "32 64 96 128 256" QT_SCALE_FACTOR=2

x_step "a scalable theme icon installed: the window carries it at every size"
icons="$XDG_DATA_HOME/icons/hicolor/scalable/apps"
mkdir -p "$icons"
printf '%s\n' '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">' \
    '<rect width="48" height="48" fill="#ff0000"/></svg>' >"$icons/boltmender.svg"
check_icons red window-icon-theme.png "16 32 48 64 128 256" XDG_DATA_DIRS="$XDG_DATA_HOME:/usr/share"

echo "PASS: the window's icon at every size"
