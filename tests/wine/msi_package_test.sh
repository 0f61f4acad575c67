#!/usr/bin/env bash
# The Windows packages under Wine: the package's tables read back with msitools,
# the zip's contents, then msiexec installing it for the user, the installed
# program monitoring with "-auto" from a saved profile, a repair, a newer package built
# and signed here (with a throwaway certificate) replacing it in place, and
# removal taking the program, the shortcut, the uninstall entry and the Run
# value but leaving the profile and the log; an older package refused.
# Needs BOLTMENDER_MSI, BOLTMENDER_ZIP, BOLTMENDER_STAGE (the packages' files)
# and BOLTMENDER_VERSION (and CMAKE, the cmake to run) besides what
# wine_helpers.sh needs.
set -euo pipefail
# shellcheck source=wine_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_helpers.sh"
packaging=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../packaging/windows")
wine_test_start "$@"
# No menu entries for the session's desktop: the Start menu is what is checked.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

msi=$(realpath "${BOLTMENDER_MSI:?}")
zip=$(realpath "${BOLTMENDER_ZIP:?}")
stage=$(realpath "${BOLTMENDER_STAGE:?}")
version=${BOLTMENDER_VERSION:?}
cmake=${CMAKE:-cmake}
readonly upgrade_code='{8E030AF1-FC17-49C2-A64F-D074300BBCA4}'
readonly uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall'

# Prints value <name> of the Property table dumped in <folder>.
msi_property() { awk -F'\t' -v name="$2" '$1 == name { print $2 }' "$1/Property.idt" | tr -d '\r'; }

# Dumps the tables of package <msi> into <folder>; fails on any complaint of msitools.
dump_tables() {
    if ! msiinfo tables "$1" >/dev/null 2>"$X_LOG_DIR/msiinfo.err" || [[ -s "$X_LOG_DIR/msiinfo.err" ]]; then
        fail "msiinfo complains about $1: $(cat "$X_LOG_DIR/msiinfo.err")"
    fi
    mkdir -p "$2"
    if ! msidump --tables --directory "$2" "$1" >/dev/null 2>"$X_LOG_DIR/msidump.err" ||
        [[ -s "$X_LOG_DIR/msidump.err" ]]; then
        fail "msidump complains about $1: $(cat "$X_LOG_DIR/msidump.err")"
    fi
}

# Prints the uninstall entries named "Boltmender Utility", one key a line. A
# per-user package's entry is under HKCU on Windows; Wine writes it under HKLM.
uninstall_entries() {
    local root
    for root in HKCU HKLM; do
        wine reg query "$root\\$uninstall_key" /s 2>/dev/null | tr -d '\r' |
            awk '/^HKEY/ { key = $0 } /^ +DisplayName +REG_SZ +Boltmender Utility$/ { print key }'
    done
}

# Runs msiexec with <arguments...> quietly, logging to <log>; sets elapsed (milliseconds) and status.
msiexec_quiet() {
    local log=$1 started
    shift
    started=$(date +%s%N)
    status=0
    wine msiexec "$@" /qn /l*v "$(windows_path "$X_LOG_DIR/$log")" >"$X_LOG_DIR/$log.out" 2>&1 || status=$?
    elapsed=$((($(date +%s%N) - started) / 1000000))
}

x_step "msiinfo and msidump read the package without a complaint; its tables are as built"
tables="$X_SESSION_DIR/tables"
dump_tables "$msi" "$tables"
[[ "$(msi_property "$tables" ProductVersion)" == "$version" ]] ||
    fail "ProductVersion is $(msi_property "$tables" ProductVersion), not $version"
[[ "$(msi_property "$tables" UpgradeCode)" == "$upgrade_code" ]] || fail "the UpgradeCode is another"
[[ "$(msi_property "$tables" Manufacturer)" == Fenwyk ]] || fail "the manufacturer is not Fenwyk"
[[ "$(msi_property "$tables" ARPPRODUCTICON)" == Boltmender.ico ]] || fail "no icon for Apps and features"
[[ -z "$(msi_property "$tables" ALLUSERS)" ]] || fail "ALLUSERS is set: not a per-user package"
# A running program registered for restart is closed and started again, also in a silent installation.
[[ "$(msi_property "$tables" MSIRESTARTMANAGERCONTROL)" == 0 &&
    "$(msi_property "$tables" MSIRMSHUTDOWN)" == 2 ]] || fail "the Restart Manager is not asked to close the program"
msiinfo suminfo "$msi" | grep -qx 'Template: x64;1033' || fail "not an x64 package"
# The summary's word count (shown as Source): bit 8 says that no elevation is needed.
word_count=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
((word_count & 8)) || fail "the package asks for elevation (word count $word_count)"
# Every other version replaces this one, one that differs in the fourth field too (maximum included).
grep -qP "^\Q$upgrade_code\E\t\t\Q$version\E\t\t513\t\tWIX_UPGRADE_DETECTED\r?$" "$tables/Upgrade.idt" ||
    fail "the upgrade table lacks the replacing row: $(cat "$tables/Upgrade.idt")"
grep -qP "^\Q$upgrade_code\E\t\Q$version\E\t\t\t2\t\tWIX_DOWNGRADE_DETECTED\r?$" "$tables/Upgrade.idt" ||
    fail "the upgrade table lacks the row that refuses a downgrade"
grep -qP '^BoltmenderShortcut\tProgramMenuFolder\tBoltmender Utility\t[^\t]*\t\[#BoltmenderExe\]\t.*\tBoltmender\.ico\t' \
    "$tables/Shortcut.idt" || fail "the shortcut row reads $(grep Boltmender "$tables/Shortcut.idt")"
product_code=$(msi_property "$tables" ProductCode)

x_step "the zip holds the program, the licence and the README, and only them"
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[[ "$listing" == $'Boltmender.exe\nLICENSE.txt\nREADME.txt' ]] || fail "the zip holds: $listing"
python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("Boltmender.exe"))' "$zip" |
    cmp -s - "$stage/Boltmender.exe" || fail "the zip's program is not the packaged one"

x_step "msiexec /i /qn installs for the user: the program, the licence, the shortcut, the uninstall entry"
local_appdata=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
installed_dir=$(wine winepath -u "$local_appdata\\Programs\\Boltmender" 2>/dev/null)
shortcut=$(wine winepath -u "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Boltmender Utility.lnk" 2>/dev/null)
msiexec_quiet install.log /i "$(windows_path "$msi")"
((status == 0)) || fail "msiexec /i ended with $status"
install_time=$elapsed
cmp -s "$installed_dir/Boltmender.exe" "$stage/Boltmender.exe" || fail "no program in $installed_dir"
[[ -f "$installed_dir/LICENSE.txt" ]] || fail "no licence in $installed_dir"
[[ -f "$shortcut" ]] || fail "no shortcut $shortcut"
# The link's strings, ANSI and UTF-16: the target, the working folder, the icon's file.
link_strings=$(python3 -c 'import re, sys
data = open(sys.argv[1], "rb").read()
texts = [data.decode("latin-1")] + [data[at:].decode("utf-16-le", "replace") for at in (0, 1)]
print("\n".join(found for text in texts for found in re.findall(r"[ -~]{4,}", text)))' "$shortcut")
windows_dir=$(windows_path "$installed_dir")
[[ "$link_strings" == *"$windows_dir\\Boltmender.exe"* ]] || fail "the shortcut's target is another: $link_strings"
[[ $'\n'"$link_strings"$'\n' == *"$windows_dir\\"$'\n'* ]] || fail "the shortcut's folder is another: $link_strings"
icon_path=$(grep -o 'C:\\.*\\Boltmender\.ico$' <<<"$link_strings" | head -1) || fail "the shortcut has no icon"
cmp -s "$(wine winepath -u "$icon_path" 2>/dev/null)" "$stage/Boltmender.ico" || fail "the shortcut's icon is not the program's"
entries=$(uninstall_entries)
[[ "$entries" == *"\\$product_code" && $(wc -l <<<"$entries") == 1 ]] || fail "uninstall entries: $entries"
[[ "$(registry_value "$entries" Publisher)" == Fenwyk ]] || fail "the publisher is not Fenwyk"
[[ "$(registry_value "$entries" DisplayVersion)" == "$version" ]] || fail "the entry shows another version"
[[ "$(registry_value "$entries" UninstallString)" == *"/X$product_code" ]] || fail "no uninstall command"

x_step "started from its folder with -auto and a saved profile (autostart checked), the installed program monitors"
watch_recorded_program
wine reg add "$profile_key" /v AutoStart /t REG_DWORD /d 1 /f >/dev/null 2>&1 || fail "could not write the profile"
program="$installed_dir/Boltmender.exe"
X_WORK_DIR=$installed_dir  # as the shortcut starts it: the log lands beside the program
start_windows_utility -auto
wait_for_entry "The application was started successfully." 60 || fail "no started entry"
wait_for_watched_run 1 5 || fail "the watched program is not running"
x_wait_until 10 "Start and Stop do not show monitoring" shows_monitoring

x_step "closed with Yes, it saves its settings: the Run value names the installed program"
wmctrl -i -c "$main" || fail "could not ask the window manager to close the window"
box=$(x_wait_window "$box_title") || fail "closing asked nothing"
click_control "$box_title" 6 || fail "could not click Yes"
x_wait_exit "$pid" || fail "the program still runs after Yes"
run_value="\"$(windows_path "$program")\" -auto"
[[ "$(registry_value "$run_key" Boltmender)" == "$run_value" ]] ||
    fail "the Run value reads $(registry_value "$run_key" Boltmender)"
log_before=$(cat "$(log_file)")

x_step "a repair brings back a deleted program and keeps the profile, the log and the Run value"
rm "$installed_dir/Boltmender.exe"
# What /fa asks for, in the form that Wine's msiexec (without /f) takes.
msiexec_quiet repair.log /i "$(windows_path "$msi")" REINSTALL=ALL REINSTALLMODE=amus
((status == 0)) || fail "the repair ended with $status"
cmp -s "$installed_dir/Boltmender.exe" "$stage/Boltmender.exe" || fail "the repair did not bring the program back"
[[ "$(registry_value "$profile_key" CmdLine)" == "$watched_line" ]] || fail "the repair lost the profile"
[[ "$(cat "$(log_file)")" == "$log_before" ]] || fail "the repair changed the log"
[[ "$(registry_value "$run_key" Boltmender)" == "$run_value" ]] || fail "the repair lost the Run value"

x_step "a newer package, its program and itself signed with a throwaway certificate, verifies"
IFS=. read -r major minor patch build <<<"$version"
newer="$major.$minor.$patch.$((build + 1))"  # the field that Windows Installer itself does not compare
signing="$X_SESSION_DIR/signing"
mkdir -p "$signing"
passphrase=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s' "$passphrase" >"$signing/passphrase"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Boltmender test signing" \
    -keyout "$signing/key.pem" -passout "file:$signing/passphrase" -out "$signing/cert.pem" \
    >"$X_LOG_DIR/openssl.log" 2>&1 || fail "openssl could not make a certificate"
newer_stage="$X_SESSION_DIR/newer-stage"
cp -a "$stage" "$newer_stage"
newer_msi="$X_SESSION_DIR/Boltmender-$newer-x64.msi"
sign() {
    "$cmake" "-DFILE=$1" "-DCERTIFICATE=$signing/cert.pem" "-DKEY=$signing/key.pem" \
        "-DPASSWORD_FILE=$signing/passphrase" -P "$packaging/sign.cmake"
}
{
    sign "$newer_stage/Boltmender.exe" &&
        "$cmake" "-DSTAGE=$newer_stage" "-DVERSION=$newer" "-DOUTPUT=$newer_msi" -P "$packaging/make_msi.cmake" &&
        sign "$newer_msi"
} >"$X_LOG_DIR/newer-package.log" 2>&1 || fail "could not build the signed package: $(cat "$X_LOG_DIR/newer-package.log")"
for file in "$newer_stage/Boltmender.exe" "$newer_msi"; do
    osslsigncode verify -CAfile "$signing/cert.pem" -in "$file" >>"$X_LOG_DIR/newer-package.log" 2>&1 ||
        fail "osslsigncode does not verify $file: $(cat "$X_LOG_DIR/newer-package.log")"
done
grep -q "Boltmender test signing" "$X_LOG_DIR/newer-package.log" || fail "the signer's name was not read back"
grep -qF "$passphrase" "$X_LOG_DIR/newer-package.log" && fail "the passphrase is in the build's output"
dump_tables "$newer_msi" "$X_SESSION_DIR/newer-tables"
newer_product_code=$(msi_property "$X_SESSION_DIR/newer-tables" ProductCode)
[[ "$newer_product_code" != "$product_code" ]] || fail "the newer package has the same product code"

x_step "installed over the old one, the newer package replaces it in place: one entry, profile, log and Run value kept"
msiexec_quiet upgrade.log /i "$(windows_path "$newer_msi")"
((status == 0)) || fail "msiexec /i of the newer package ended with $status"
upgrade_time=$elapsed
entries=$(uninstall_entries)
[[ "$entries" == *"\\$newer_product_code" && $(wc -l <<<"$entries") == 1 ]] ||
    fail "uninstall entries after the upgrade: $entries"
[[ "$(registry_value "$entries" DisplayVersion)" == "$newer" ]] || fail "the entry shows another version"
cmp -s "$installed_dir/Boltmender.exe" "$newer_stage/Boltmender.exe" || fail "the signed program is not installed"
[[ -f "$shortcut" ]] || fail "the shortcut went with the upgrade"
[[ "$(registry_value "$profile_key" CmdLine)" == "$watched_line" ]] || fail "the upgrade lost the profile"
[[ "$(cat "$(log_file)")" == "$log_before" ]] || fail "the upgrade changed the log"
[[ "$(registry_value "$run_key" Boltmender)" == "$run_value" ]] || fail "the upgrade lost the Run value"
[[ "$(registry_value "$profile_key" AutoStart)" == 0x1 ]] || fail "the upgrade turned the autostart choice off"

x_step "msiexec /x /qn removes the program, the shortcut, the entry and the Run value; the profile, its choice turned off, and the log stay"
folder_before=$(registry_value "$profile_key" AutoStartFolder) || fail "the profile keeps no AutoStartFolder"
msiexec_quiet remove.log /x "$(windows_path "$newer_msi")"
((status == 0)) || fail "msiexec /x ended with $status"
remove_time=$elapsed
[[ ! -e "$installed_dir/Boltmender.exe" && ! -e "$installed_dir/LICENSE.txt" ]] || fail "files are left"
[[ ! -e "$shortcut" ]] || fail "the shortcut is left"
[[ -z "$(uninstall_entries)" ]] || fail "the uninstall entry is left: $(uninstall_entries)"
registry_value "$run_key" Boltmender >/dev/null && fail "the Run value is left"
[[ "$(registry_value "$profile_key" CmdLine)" == "$watched_line" ]] || fail "removal took the profile"
# Else the window would show an autostart that no longer is.
[[ "$(registry_value "$profile_key" AutoStart)" == 0x0 ]] ||
    fail "the autostart choice reads $(registry_value "$profile_key" AutoStart) without its Run value"
[[ "$(registry_value "$profile_key" AutoStartFolder)" == "$folder_before" ]] || fail "removal took AutoStartFolder"
[[ "$(cat "$(log_file)")" == "$log_before" ]] || fail "removal took or changed the log"

x_step "a Run value that starts another copy of the program outlives the package's removal"
msiexec_quiet reinstall.log /i "$(windows_path "$msi")"
((status == 0)) || fail "msiexec /i ended with $status the second time"
other_copy='"C:\Tools\Boltmender\Boltmender.exe" -auto'
wine reg add "$run_key" /v Boltmender /t REG_SZ /d "$other_copy" /f >/dev/null 2>&1 || fail "could not write the Run value"
wine reg add "$profile_key" /v AutoStart /t REG_DWORD /d 1 /f >/dev/null 2>&1 || fail "could not write the profile"
msiexec_quiet remove-again.log /x "$product_code"
((status == 0)) || fail "msiexec /x ended with $status the second time"
[[ -z "$(uninstall_entries)" ]] || fail "the uninstall entry is left the second time"
[[ "$(registry_value "$run_key" Boltmender)" == "$other_copy" ]] || fail "removal took another copy's Run value"
[[ "$(registry_value "$profile_key" AutoStart)" == 0x1 ]] || fail "removal turned off another copy's autostart"

x_step "over a version newer in the first three fields, the package refuses to install, beside it or in its place"
newest="$major.$minor.$((patch + 1)).0"
newest_msi="$X_SESSION_DIR/Boltmender-$newest-x64.msi"
"$cmake" "-DSTAGE=$stage" "-DVERSION=$newest" "-DOUTPUT=$newest_msi" -P "$packaging/make_msi.cmake" \
    >"$X_LOG_DIR/newest-package.log" 2>&1 || fail "could not build $newest_msi"
msiexec_quiet newest.log /i "$(windows_path "$newest_msi")"
((status == 0)) || fail "msiexec /i of $newest ended with $status"
msiexec_quiet downgrade.log /i "$(windows_path "$msi")"
((status != 0)) || fail "the older package installed over $newest"
entries=$(uninstall_entries)
[[ $(wc -l <<<"$entries") == 1 && "$(registry_value "$entries" DisplayVersion)" == "$newest" ]] ||
    fail "uninstall entries after the refused downgrade: $entries"

printf 'figures: msi %s bytes, zip %s bytes; under Wine: install %s ms, upgrade %s ms, removal %s ms\n' \
    "$(stat -c %s "$msi")" "$(stat -c %s "$zip")" "$install_time" "$upgrade_time" "$remove_time"
echo "PASS: the Windows packages under Wine"
