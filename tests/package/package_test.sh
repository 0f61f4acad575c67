#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack from the build folder,
# its files and control fields read back with dpkg-deb, judged by lintian, its
# menu entry checked with desktop-file-validate, its AppStream metadata with
# appstreamcli, its manual page with man, its program with hardening-check, and
# the program unpacked from it started on a real X server and closed again.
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

for tool in dpkg dpkg-deb dpkg-query desktop-file-validate readelf ldd lintian appstreamcli \
    hardening-check man dpkg-parsechangelog xprop jq; do
    command -v "$tool" >/dev/null ||
        fail "this test needs $tool (packages dpkg-dev, desktop-file-utils, binutils, lintian, appstream, devscripts, man-db, x11-utils, jq)"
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

x_step "dpkg-deb -I: Recommends names Qt's Wayland plugin, qt6-wayland, which this machine has"
[[ "$(field Recommends)" == qt6-wayland ]] || fail "Recommends is \"$(field Recommends)\""
dependency_installed qt6-wayland || fail "qt6-wayland is not installed here"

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
# True when the package holds <path> as a file that everyone may read.
packaged_readable() {
    awk -v path="$1" '$6 == path && $1 ~ /^-r..r..r../ { found = 1 } END { exit !found }' "$work/contents"
}
x_step "dpkg-deb -c: the four icons are in the hicolor theme"
for icon in "${icons[@]}"; do
    path="./usr/share/icons/hicolor/${icon%%:*}"
    packaged_readable "$path" || fail "the package has no readable $path"
done
x_step "dpkg-deb -c: exactly one menu entry, named by a reverse domain name, and metadata of the same name"
entries=$(awk '$6 ~ /^\.\/usr\/share\/applications\/[^/]+\.desktop$/ { print $6 }' "$work/contents")
[[ $(wc -l <<<"$entries") -eq 1 && -n "$entries" ]] || fail "menu entries in the package: ${entries:-none}"
desktop_id=${entries##*/}
desktop_id=${desktop_id%.desktop}
[[ "$desktop_id" =~ ^[a-z0-9]+(\.[a-z0-9]+){2,}$ ]] || fail "the menu entry's name \"$desktop_id\" is no reverse domain name"
for path in "./usr/share/applications/$desktop_id.desktop" "./usr/share/metainfo/$desktop_id.metainfo.xml" \
    ./usr/share/doc/boltmender/copyright ./usr/share/doc/boltmender/changelog.gz \
    ./usr/share/man/man1/Boltmender.1.gz; do
    packaged_readable "$path" || fail "the package has no readable $path"
done

x_step "dpkg-deb -x unpacks the package into a scratch root"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x could not unpack the package"

x_step "each packaged icon is the source icon of its size (res/icons)"
for icon in "${icons[@]}"; do
    cmp -s "$source_dir/res/icons/${icon#*:}" "$root/usr/share/icons/hicolor/${icon%%:*}" ||
        fail "/usr/share/icons/hicolor/${icon%%:*} differs from res/icons/${icon#*:}"
done

# ---- The menu entry -----------------------------------------------------------

entry="$root/usr/share/applications/$desktop_id.desktop"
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
x_step "the entry's StartupWMClass is its own name, as the window's WM_CLASS is (checked below)"
[[ "$(desktop_value "$entry" StartupWMClass)" == "$desktop_id" ]] ||
    fail "StartupWMClass is \"$(desktop_value "$entry" StartupWMClass)\", the entry is $desktop_id"

# ---- Licence, changelog, manual page, metadata ---------------------------------

doc="$root/usr/share/doc/boltmender"
x_step "the copyright file is machine-readable (DEP-5) and carries LICENSE's MIT terms and holder"
copyright="$doc/copyright"
[[ "$(head -n1 "$copyright")" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file does not start with the DEP-5 Format line"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
grep -qx 'Copyright: 2026 Fenwyk' "$copyright" || fail "the copyright file names no holder Fenwyk"
grep -qx 'Copyright (c) 2026 Fenwyk' "$source_dir/LICENSE" || fail "LICENSE names no holder Fenwyk"
# The licence paragraph, its continuation lines unindented and "." made blank
# again, is LICENSE from its first paragraph of terms on.
awk '/^License: Expat$/ { n++ } n == 2 && /^ / { line = substr($0, 2); print (line == "." ? "" : line) }' \
    "$copyright" >"$work/copyright-terms"
sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" >"$work/license-terms"
diff -u "$work/license-terms" "$work/copyright-terms" >&2 ||
    fail "the licence text in the copyright file differs from LICENSE (above)"

x_step "changelog.gz and Boltmender.1.gz are gzip -9n files (no name, no time stamp)"
for file in "$doc/changelog.gz" "$root/usr/share/man/man1/Boltmender.1.gz"; do
    gzip -t "$file" || fail "${file#"$root"} is no gzip file"
    # Bytes 3 to 7 are the flags (a stored name is one) and the time stamp.
    header=$(od -An -tx1 -j3 -N5 "$file" | tr -d ' \n')
    [[ "$header" == 0000000000 ]] || fail "${file#"$root"} stores a name or a time stamp (header $header)"
    cmp -s <(gzip -dc "$file" | gzip -9n) "$file" || fail "${file#"$root"} is not compressed with gzip -9n"
done
x_step "the changelog's latest entry is this version of boltmender"
zcat "$doc/changelog.gz" >"$work/changelog"
[[ "$(dpkg-parsechangelog -l "$work/changelog" -S Source)" == boltmender ]] || fail "the changelog is not boltmender's"
[[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" == "$version" ]] ||
    fail "the changelog's latest version is $(dpkg-parsechangelog -l "$work/changelog" -S Version), the package $version"

x_step "man -l shows the packaged manual page without warnings: name, synopsis, options, files, version"
man_page="$root/usr/share/man/man1/Boltmender.1.gz"
MANWIDTH=80 man --warnings -l "$man_page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[[ ! -s "$work/man.err" ]] || fail "man -l warned: $(cat "$work/man.err")"
sed 's/^/    /' "$work/man.txt" | head -n 12
for expected in "Boltmender - keep one other application running" "Boltmender [-auto]" \
    "Boltmender -h | --help | --version" "\$XDG_CONFIG_HOME/Fenwyk/Boltmender.conf" \
    "\$XDG_CONFIG_HOME/autostart/Boltmender.desktop" "XDG_CONFIG_HOME" "Boltmender.log" \
    "Boltmender Utility $version"; do
    grep -qF -- "$expected" "$work/man.txt" || fail "the manual page lacks \"$expected\""
done
for option in -auto -h --version; do
    grep -qE -- "^ +$option\b" "$work/man.txt" || fail "the manual page's OPTIONS lack $option"
done

x_step "appstreamcli validate --no-net accepts the metadata, whose id and launchable are the menu entry's"
metainfo="$root/usr/share/metainfo/$desktop_id.metainfo.xml"
appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream" 2>&1 || {
    cat "$work/appstream" >&2
    fail "appstreamcli validate refused the metadata (above)"
}
sed 's/^/    /' "$work/appstream"
grep -qF "<id>$desktop_id</id>" "$metainfo" || fail "the metadata's id is not $desktop_id"
grep -qF "<launchable type=\"desktop-id\">$desktop_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $desktop_id.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"

# ---- lintian ----------------------------------------------------------------------

x_step "lintian finds no error and no warning (overrides in /usr/share/lintian/overrides/boltmender, each used)"
# As root lintian says it would rather not run as root; that line is no finding.
lintian --info --display-info --display-experimental --pedantic --show-overrides "$deb" >"$work/lintian" 2>&1 || true
sed 's/^/    /' "$work/lintian"
if grep -E '^(E|W): ' "$work/lintian" >&2; then
    fail "lintian reported errors or warnings (above)"
fi
if grep -E '(unused|mismatched)-override' "$work/lintian" >&2; then
    fail "a lintian override no longer applies (above)"
fi

# ---- The unpacked program -----------------------------------------------------

program="$root/usr/bin/Boltmender"
x_step "the unpacked program finds all its libraries and refers to nothing in the build folder"
if missing=$(ldd "$program" 2>&1 | grep 'not found'); then
    fail "libraries missing: $missing"
fi
x_step "hardening-check: PIE, stack protector, fortified calls, full RELRO and immediate binding"
# Control-flow protection needs start files with its notes, which Debian 12's
# C library does not ship, so no program built here can have it.
hardening-check --nocfprotection "$program" >"$work/hardening" 2>&1 || {
    cat "$work/hardening" >&2
    fail "hardening-check found a protection missing (above)"
}
sed 's/^/    /' "$work/hardening"
x_step "every source of the program is compiled with -D_FORTIFY_SOURCE=2, after any -U, and optimized"
[[ -f "$build/compile_commands.json" ]] || fail "the build folder has no compile_commands.json"
# One compile command a line, for the sources that make up the program.
jq -r --arg source "$source_dir/" '.[] | select(.file | startswith($source) and
        (ltrimstr($source) | test("^(app|monitor|platform|res)/"))) | "\(.file)\t\(.command)"' \
    "$build/compile_commands.json" >"$work/compiles" || fail "jq cannot read compile_commands.json"
[[ -s "$work/compiles" ]] || fail "compile_commands.json lists none of the program's sources"
# The last -D or -U of _FORTIFY_SOURCE and the last -O decide.
awk -F'\t' '{
        fortify = ""; optimize = ""
        n = split($2, words, / +/)
        for (i = 1; i <= n; i++) {
            if (words[i] ~ /^-[DU]_FORTIFY_SOURCE/) fortify = words[i]
            if (words[i] ~ /^-O/) optimize = words[i]
        }
        if (fortify != "-D_FORTIFY_SOURCE=2" || optimize == "" || optimize == "-O0" || optimize == "-O") {
            print "without fortify or optimization: " $1; bad = 1
        }
    } END { exit bad }' "$work/compiles" >&2 || fail "sources compiled without fortify (above)"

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

    # Desktops match the instance part against the entry's name and StartupWMClass.
    x_step "its WM_CLASS instance is the menu entry's name, $desktop_id"
    wm_class=$(xprop -id "$main" WM_CLASS)
    echo "    $wm_class"
    [[ "$wm_class" == "WM_CLASS(STRING) = \"$desktop_id\", \"Boltmender\"" ]] || fail "$wm_class"

    x_step "Escape in that window ends the program with exit status 0"
    x_key "$main" Escape || fail "could not press Escape in the main window"
    x_wait_exit "$pid" || fail "the program still runs after Escape"
    ((X_EXIT_STATUS == 0)) || fail "the program ended with exit status $X_EXIT_STATUS"
)

echo "PASS: Debian package"
