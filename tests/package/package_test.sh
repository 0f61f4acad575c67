#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack from the build folder,
# its files and control fields read back with dpkg-deb, its menu entry checked
# with desktop-file-validate, and the program unpacked from it started on a
# real X server and closed again.
# Usage: package_test.sh CPACK BUILD_FOLDER SOURCE_FOLDER VERSION [CONFIG] [OUTPUT_FOLDER]
set -euo pipefail
usage="usage: package_test.sh CPACK BUILD_FOLDER SOURCE_FOLDER VERSION [CONFIG] [OUTPUT_FOLDER]"
cpack=${1:?$usage}
build=$(realpath "${2:?$usage}")
source_dir=$(realpath "${3:?$usage}")
version=${4:?$usage}
config=${5:-}
output=${6:+$(realpath -m "$6")}
# A failure before the private X server is up must not look at the user's own screen.
unset DISPLAY XAUTHORITY
# shellcheck source-path=SCRIPTDIR source=../e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_session.sh"

readonly main_title="Boltmender Utility"
readonly -a icons=(
    "16x16/apps/boltmender.png:boltmender-16.png"
    "32x32/apps/boltmender.png:boltmender-32.png"
    "48x48/apps/boltmender.png:boltmender-48.png"
    "scalable/apps/boltmender.svg:boltmender.svg"
)

for tool in dpkg dpkg-deb dpkg-query desktop-file-validate readelf ldd; do
    command -v "$tool" >/dev/null || fail "this test needs $tool (packages dpkg, desktop-file-utils, binutils)"
done

# The X session below keeps its own EXIT trap, so it runs in a subshell and
# this one removes the package folders.
work=$(mktemp -d "${TMPDIR:-/tmp}/package_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Prints <text> without blanks at either end.
trim() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    echo "${text%"${text##*[![:space:]]}"}"
}

# True when the installed version of one package satisfies "name" or "name (op version)".
dependency_installed() {
    local clause=$1 name op wanted installed
    local pattern='^([^[:space:](]+)[[:space:]]*(\(([<>=]+)[[:space:]]*([^[:space:])]+)[[:space:]]*\))?$'
    [[ "$clause" =~ $pattern ]] || return 1
    name=${BASH_REMATCH[1]%%:*}
    op=${BASH_REMATCH[3]}
    wanted=${BASH_REMATCH[4]}
    installed=$(dpkg-query -W -f='${db:Status-Status} ${Version}\n' "$name" 2>/dev/null |
        awk '$1 == "installed" { print $2; exit }')
    [[ -n "$installed" ]] || return 1
    [[ -z "$op" ]] || dpkg --compare-versions "$installed" "$op" "$wanted"
}

# Prints the value of <key> in the [Desktop Entry] group of <file>.
desktop_value() {
    awk -v key="$2" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

# ---- Building the package ---------------------------------------------------

x_step "cpack builds exactly one Debian package from $build"
cpack_args=(-G DEB --config "$build/CPackConfig.cmake" -B "$work/out")
[[ -n "$config" ]] && cpack_args+=(-C "$config")
if ! "$cpack" "${cpack_args[@]}" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || fail "cpack made ${#debs[@]} .deb files: ${debs[*]##*/}"
deb=${debs[0]}
architecture=$(dpkg --print-architecture)
x_step "the package file is named boltmender_${version}_$architecture.deb"
[[ "${deb##*/}" == "boltmender_${version}_$architecture.deb" ]] || fail "the package file is named ${deb##*/}"

# ---- Control fields -----------------------------------------------------------

dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I cannot read the package"
sed 's/^/    /' "$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
x_step "dpkg-deb -I: Package is boltmender, Version $version, Architecture $architecture"
[[ "$(field Package)" == boltmender ]] || fail "Package is \"$(field Package)\""
[[ "$(field Version)" == "$version" ]] || fail "Version is \"$(field Version)\", the project is $version"
[[ "$(field Architecture)" == "$architecture" ]] || fail "Architecture is \"$(field Architecture)\""
x_step "dpkg-deb -I: Maintainer and Description are there, Section is utils"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is \"$(field Maintainer)\""
[[ -n "$(field Description)" ]] || fail "the package has no Description"
[[ "$(field Section)" == utils ]] || fail "Section is \"$(field Section)\""

x_step "dpkg-deb -I: Depends names Qt Widgets, and this machine's packages satisfy every clause"
depends=$(field Depends)
[[ -n "$depends" ]] || fail "the package has no Depends"
widgets_pattern='(^|,[[:space:]]*)libqt6widgets6([[:space:](,|]|$)'
[[ "$depends" =~ $widgets_pattern ]] || fail "Depends does not name libqt6widgets6: $depends"
IFS=',' read -r -a clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    satisfied=false
    IFS='|' read -r -a alternatives <<<"$clause"
    for alternative in "${alternatives[@]}"; do
        dependency_installed "$(trim "$alternative")" && satisfied=true && break
    done
    # The program runs on this machine, so a clause that nothing here
    # satisfies names a package or a version that does not exist.
    $satisfied || fail "no installed package satisfies the dependency \"$(trim "$clause")\""
done

# ---- Contents -----------------------------------------------------------------

dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c cannot list the package"
sed 's/^/    /' "$work/contents"
x_step "dpkg-deb -c: every path is under /usr and owned by root"
# Lines look like: "-rwxr-xr-x root/root 164296 2026-01-01 12:00 ./usr/bin/Boltmender".
awk '$6 !~ /^\.\/(usr\/.*)?$/ || $2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/contents" ||
    fail "the package holds paths outside /usr or not owned by root (above)"
x_step "dpkg-deb -c: /usr/bin/Boltmender is a regular file that everyone may run"
awk '$6 == "./usr/bin/Boltmender" && $1 ~ /^-..x..x..x$/ { found = 1 } END { exit !found }' "$work/contents" ||
    fail "the package has no executable ./usr/bin/Boltmender"
x_step "dpkg-deb -c: the four icons are in the hicolor theme and the menu entry in /usr/share/applications"
for icon in "${icons[@]}"; do
    path="./usr/share/icons/hicolor/${icon%%:*}"
    awk -v path="$path" '$6 == path && $1 ~ /^-r..r..r../ { found = 1 } END { exit !found }' "$work/contents" ||
        fail "the package has no readable $path"
done
awk '$6 == "./usr/share/applications/boltmender.desktop" && $1 ~ /^-r..r..r../ { found = 1 } END { exit !found }' \
    "$work/contents" || fail "the package has no readable ./usr/share/applications/boltmender.desktop"

x_step "dpkg-deb -x unpacks the package into a scratch root"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x could not unpack the package"

x_step "each packaged icon is the source icon of its size (res/icons)"
for icon in "${icons[@]}"; do
    cmp -s "$source_dir/res/icons/${icon#*:}" "$root/usr/share/icons/hicolor/${icon%%:*}" ||
        fail "/usr/share/icons/hicolor/${icon%%:*} differs from res/icons/${icon#*:}"
done

# ---- The menu entry -----------------------------------------------------------

entry="$root/usr/share/applications/boltmender.desktop"
x_step "desktop-file-validate accepts the packaged menu entry without errors, warnings or hints"
if ! report=$(desktop-file-validate "$entry" 2>&1) || [[ -n "$report" ]]; then
    fail "desktop-file-validate: ${report:-exit status non-zero}"
fi
x_step "the entry starts Boltmender from the menu, without a terminal, under Utility, with the packaged icon"
for pair in Type=Application "Name=$main_title" Exec=Boltmender Icon=boltmender Terminal=false; do
    value=$(desktop_value "$entry" "${pair%%=*}")
    [[ "$value" == "${pair#*=}" ]] || fail "${pair%%=*} is \"$value\", not \"${pair#*=}\""
done
[[ -n "$(desktop_value "$entry" Comment)" ]] || fail "the entry has no Comment"
[[ ";$(desktop_value "$entry" Categories);" == *";Utility;"* ]] ||
    fail "Categories is \"$(desktop_value "$entry" Categories)\", without Utility"
# The menu finds the program on PATH, so Exec must name a program in the package's bin.
[[ -x "$root/usr/bin/$(desktop_value "$entry" Exec)" ]] || fail "Exec names no program in /usr/bin of the package"

# ---- The unpacked program -----------------------------------------------------

program="$root/usr/bin/Boltmender"
x_step "the unpacked program finds all its libraries and refers to nothing in the build folder"
if missing=$(ldd "$program" 2>&1 | grep 'not found'); then
    fail "libraries missing: $missing"
fi
runpath=$(readelf -d "$program" | grep -E 'R(UN)?PATH' || true)
[[ -z "$runpath" ]] || fail "the installed program keeps a library search path: $runpath"
if grep -qF -- "$build" "$program"; then
    fail "the installed program contains the build folder's path $build"
fi

(
    x_session_start "$output"

    x_step "the unpacked /usr/bin/Boltmender starts on a private X server"
    x_start_program "$program"
    pid=$X_LAST_PID

    x_step "a window titled exactly \"$main_title\" appears and belongs to that process"
    main=$(x_wait_window "$main_title") || fail "the unpacked program showed no \"$main_title\" window"
    window_pid=$(x_window_pid "$main")
    [[ "$window_pid" == "$pid" ]] || fail "_NET_WM_PID is \"$window_pid\", the unpacked program is $pid"

    x_step "Escape in that window ends the program with exit status 0"
    x_key "$main" Escape || fail "could not press Escape in the main window"
    x_wait_exit "$pid" || fail "the program still runs after Escape"
    ((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"
)

echo "PASS: Debian package"
