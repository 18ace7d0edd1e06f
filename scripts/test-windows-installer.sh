#!/usr/bin/env bash
# Tests the Windows packages of scripts/build-windows.sh under Wine, in a throw-away Wine prefix
# (and a throw-away home folder, which Wine links Documents to) inside a temporary folder:
#
#   scripts/test-windows-installer.sh [SETUP.exe | DIST]
#
# With no argument, or a folder DIST, the packages of this version are taken from dist/windows or
# DIST; with the installer's path, the zip is the one beside it.
#
# The portable zip holds the program; the installer installs silently (/S) for the current user
# into %LOCALAPPDATA%\Programs, with its Start-menu shortcut and installed-programs entry; installing
# again upgrades in place; on Windows older than 10 it refuses and installs nothing; the installed
# program starts (offscreen) and, while it runs, neither the installer nor the uninstaller touches
# it; the silent uninstaller (as the installed-programs list runs it) removes the program's files,
# shortcut, entry and error-reporting exclusion and keeps the user's settings, vault, backups and
# anything else of the user's in the installation folder. Needs the packages of
# scripts/install-deps.sh; fails (never skips) when Wine or the packages are missing.
set -euo pipefail
target=$(realpath -m -- "${1:-$(dirname "$0")/../dist/windows}")
cd "$(dirname "$0")/.."
started=$SECONDS

version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
case "$target" in
    *-setup.exe) setup=$target ;;
    *) setup="$target/kiv-password-manager-$version-setup.exe" ;;
esac
zip="${setup%-setup.exe}-windows-x64.zip"
product="パスワードマネージャー"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KIVPasswordManager'

passed=0
failed=0
failures=()
check() {  # check DESCRIPTION COMMAND...: one test, passed when COMMAND succeeds
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok      $what"
    else
        failed=$((failed + 1))
        failures+=("$what")
        echo "FAILED  $what"
    fi
}
finished=""
finish() {
    finished=1
    for f in "${failures[@]}"; do echo "failed: $f" >&2; done
    echo "test-windows-installer: took $((SECONDS - started)) s" >&2
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ] && exit 0
    exit 1
}

missing=()
for tool in wine wineserver winepath unzip iconv; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
for file in "$setup" "$zip"; do
    [ -f "$file" ] || missing+=("$file")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "test-windows-installer: not present: ${missing[*]} (scripts/install-deps.sh installs" \
        "the tools, scripts/build-windows.sh builds the packages)" >&2
    failed=1
    finish
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine-setup.XXXXXX")"
export WINEPREFIX="$tmp/prefix" HOME="$tmp/home"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers, no display: the installer runs silently, the program offscreen.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME
mkdir -p "$HOME"
program_pid=""
cleanup() {
    # A step outside the checks broke off the run: count it as a failure all the same.
    if [ -z "$finished" ]; then echo "$passed passed, $((failed + 1)) failed"; fi
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

if ! wine wineboot --init >"$tmp/boot.log" 2>&1; then
    cat "$tmp/boot.log" >&2
    echo "test-windows-installer: Wine could not set up its prefix" >&2
    failed=1
    finish
fi

# --- the portable zip -----------------------------------------------------------------------------
check "the zip holds kiv-password-manager.exe at its top" \
    bash -c 'unzip -Z1 "$1" | grep -qx kiv-password-manager.exe' _ "$zip"

# --- Wine's folders -------------------------------------------------------------------------------
mapfile -t win < <(wine cmd /c 'echo %LOCALAPPDATA%&echo %APPDATA%&echo %USERPROFILE%' | tr -d '\r')
mapfile -t unix < <(winepath -u "${win[@]}" 2>/dev/null)
if [ ${#win[@]} -ne 3 ] || [ ${#unix[@]} -ne 3 ]; then
    echo "test-windows-installer: Wine's folders not found: ${win[*]} / ${unix[*]}" >&2
    failed=1
    finish
fi
win_dir="${win[0]}\\Programs\\KIV Password Manager"
dir="${unix[0]}/Programs/KIV Password Manager"
exe="$dir/kiv-password-manager.exe"
shortcut="${unix[1]}/Microsoft/Windows/Start Menu/Programs/$product.lnk"
config="${unix[1]}/KIVPasswordManager/config.json"
vault="${unix[2]}/Documents/kiv_passwords.dat"
backup="${unix[2]}/Documents/.kiv_backup/kiv_passwords_20250101_120000.dat"

# The installed-programs entry as a .reg text in UTF-8 (reg query prints the Japanese name as ?).
entry() {
    wine reg export "$key" "Z:${tmp//\//\\}\\entry.reg" /y >/dev/null 2>&1 &&
        iconv -f UTF-16 -t UTF-8 "$tmp/entry.reg" | tr -d '\r'
}
reg_str() {  # reg_str NAME VALUE: the entry has NAME = VALUE (a string, written as .reg escapes it)
    local escaped=${2//\\/\\\\}
    grep -qxF "\"$1\"=\"${escaped//\"/\\\"}\"" <<<"$listing"
}
# Waits for the uninstaller, which NSIS runs from a copy in the temporary folder: it removes the
# entry last.
wait_for_uninstall() {
    local deadline=$((SECONDS + 20))
    while entry >/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.5
    done
}
same() { [ -f "$2" ] && [ "$(cat "$2")" = "$1" ]; }
running() { kill -0 "$1" 2>/dev/null; }
same_as_zipped() { unzip -p "$zip" kiv-password-manager.exe 2>/dev/null | cmp -s - "$1"; }

# --- Windows older than 10 -------------------------------------------------------------------------
# Wine reports the Windows version its registry names (a new prefix of Debian's Wine 8 says
# Windows 7): Windows 7 for one run, then Windows 10 for everything else.
windows_version() {
    wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1
    wineserver -w
}
windows_version win7
status=0
wine "$setup" /S || status=$?
check "on Windows 7 the installer refuses (exit code 3)" test "$status" -eq 3
check "and installs nothing" test ! -e "$dir"
windows_version win10

# --- silent install ---------------------------------------------------------------------------------
check "silent install succeeds" wine "$setup" /S
check "the program is in %LOCALAPPDATA%\\Programs\\KIV Password Manager" test -f "$exe"
check "its icon and uninstaller lie beside it" test -f "$dir/icon.ico" -a -f "$dir/uninstall.exe"
check "the installed program is the zip's program" same_as_zipped "$exe"
check "the Start-menu shortcut $product exists" test -f "$shortcut"
check "the shortcut starts the installed program" \
    grep -qaF "$win_dir\\kiv-password-manager.exe" "$shortcut"
listing=$(entry || true)
check "the installed-programs entry exists" test -n "$listing"
check "the entry's DisplayName" reg_str DisplayName "$product"
check "the entry's DisplayVersion" reg_str DisplayVersion "$version"
check "the entry's Publisher" reg_str Publisher KIV
check "the entry's DisplayIcon" reg_str DisplayIcon "\"$win_dir\\kiv-password-manager.exe\",0"
check "the entry's InstallLocation" reg_str InstallLocation "$win_dir"
check "the entry's UninstallString" reg_str UninstallString "\"$win_dir\\uninstall.exe\""
check "the entry's QuietUninstallString" reg_str QuietUninstallString "\"$win_dir\\uninstall.exe\" /S"
check "the entry's NoModify, NoRepair" bash -c 'grep -qx "\"NoModify\"=dword:00000001" <<<"$1" &&
    grep -qx "\"NoRepair\"=dword:00000001" <<<"$1"' _ "$listing"
check "the entry's EstimatedSize (KB) covers the program" bash -c '
    size=$(sed -n "s/^\"EstimatedSize\"=dword://p" <<<"$1"); [ -n "$size" ] &&
    [ -f "$2" ] && [ $((16#$size)) -ge $(($(stat -c %s "$2") / 1024)) ]' _ "$listing" "$exe"

# --- upgrade in place -----------------------------------------------------------------------------
{ printf 'older version' >"$exe"; } 2>/dev/null || true
check "installing again (upgrade) succeeds" wine "$setup" /S
check "the upgrade replaced the program in place" same_as_zipped "$exe"
listing=$(entry || true)
check "the upgrade kept one entry, same folder" reg_str InstallLocation "$win_dir"

# --- the installed program starts -------------------------------------------------------------------
# Wine passes no QT_* variable on to Windows programs: Qt reads the platform from the command
# line instead.
wine "$exe" -platform offscreen >"$tmp/program.log" 2>&1 &
program_pid=$!
sleep 6
check "the installed program starts and keeps running" running "$program_pid"
status=0
wine "$setup" /S || status=$?
check "the installer refuses while the program runs (exit code 2)" test "$status" -eq 2
# In place (_?=) the uninstaller's exit code comes back. The folder goes by its short name: Wine
# quotes an argument with spaces, and NSIS reads _?= only unquoted.
status=0
short_dir=$(winepath -s "$win_dir" 2>/dev/null | tr -d '\r' || true)
wine "$dir/uninstall.exe" /S "_?=$short_dir" || status=$?
check "the uninstaller refuses while the program runs (exit code 2)" test "$status" -eq 2
check "the running program's files are still there" test -f "$exe" -a -f "$dir/uninstall.exe"
wine taskkill /F /IM kiv-password-manager.exe >/dev/null 2>&1 || true
wait "$program_pid" 2>/dev/null || true
program_pid=""
# Windows keeps the list under Software\Microsoft\Windows\Windows Error Reporting, Wine under
# Software\Microsoft\Windows Error Reporting: the program is on it when either holds it.
wer_excluded() {
    local key
    for key in 'HKCU\Software\Microsoft\Windows\Windows Error Reporting\ExcludedApplications' \
        'HKCU\Software\Microsoft\Windows Error Reporting\ExcludedApplications'; do
        wine reg query "$key" /v kiv-password-manager.exe >/dev/null 2>&1 && return 0
    done
    return 1
}
wer_gone() { ! wer_excluded; }
check "the program excluded itself from error reporting" wer_excluded

# --- the user's data, then silent uninstall as the installed-programs list runs it --------------------
mkdir -p "$(dirname "$config")" "$(dirname "$backup")"
printf '{"theme":"dark"}' >"$config"
printf 'vault' >"$vault"
printf 'backup' >"$backup"
quiet=$(sed -n 's/^"QuietUninstallString"="\(.*\)"$/\1/p' <<<"$listing" | sed 's/\\"/"/g; s/\\\\/\\/g')
if [[ $quiet =~ ^\"([^\"]+)\"\ (.+)$ ]]; then
    check "the silent uninstaller succeeds" wine "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]}
else
    check "QuietUninstallString is \"<uninstaller>\" <options>: $quiet" false
fi
check "the uninstaller finishes (its entry goes)" wait_for_uninstall
check "the program, its icon and uninstaller are gone" \
    test ! -e "$exe" -a ! -e "$dir/icon.ico" -a ! -e "$dir/uninstall.exe"
check "the installation folder is gone" test ! -e "$dir"
check "the Start-menu shortcut is gone" test ! -e "$shortcut"
check "the installed-programs entry is gone" bash -c '! wine reg query "$1" >/dev/null 2>&1' _ "$key"
check "the error-reporting exclusion is gone" wer_gone
check "the settings (%APPDATA%\\KIVPasswordManager\\config.json) stay" \
    same '{"theme":"dark"}' "$config"
check "the vault (Documents\\kiv_passwords.dat) stays" same vault "$vault"
check "its .kiv_backup folder stays" same backup "$backup"

# --- a folder of the user's choosing that holds the user's own files -------------------------------
# (Without spaces: Wine quotes such an argument, and NSIS reads /D= only unquoted.)
custom="$tmp/prefix/drive_c/Tools/KIV"
mkdir -p "$custom"
printf 'mine' >"$custom/notes.txt"
check "silent install into a chosen folder (/D=) succeeds" wine "$setup" /S "/D=C:\\Tools\\KIV"
check "the program is in the chosen folder" test -f "$custom/kiv-password-manager.exe"
listing=$(entry || true)
check "the entry names the chosen folder" reg_str InstallLocation 'C:\Tools\KIV'
check "its silent uninstaller succeeds" wine 'C:\Tools\KIV\uninstall.exe' /S
check "the uninstaller finishes" wait_for_uninstall
check "the program files in the chosen folder are gone" test ! -e "$custom/kiv-password-manager.exe" \
    -a ! -e "$custom/icon.ico" -a ! -e "$custom/uninstall.exe"
check "the user's own file in that folder, and so the folder, stay" same mine "$custom/notes.txt"

finish
