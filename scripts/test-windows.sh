#!/usr/bin/env bash
# The Windows stage of the test command, everything under one throw-away Wine prefix:
# 1. the Windows platform backends (mutex, DPAPI PIN file, consent verifier) on their own
#    (tests/windows, ./build-win);
# 2. the whole program cross-built with scripts/build-windows.sh --tests (./build-windows), its
#    app, vault and ui test programs (the ui tests on Qt's offscreen platform), and its key
#    derivation and login benchmarks beside the Linux build's (figures only);
# 3. vault files handed between the Linux build (./build, made by scripts/build.sh first) and the
#    Windows build, both ways;
# 4. nothing planted is read: under Wine's file trace, portable copies of kiv_vault_check.exe and
#    of the program (up to its first window) open no OpenSSL configuration, no qt.conf and no
#    file under a folder of the build machine (the build itself fails when the program names one);
# 5. a smoke test of the real program under a virtual display: with an empty profile the data
#    location window appears, set-up writes a vault the Linux build opens, and a vault the Linux
#    build wrote opens in the program's login window; a copied secret's marks on the real
#    Windows clipboard, read by a second process;
# 6. the installer this run built: silent install, start, silent uninstall that keeps the user's
#    data (scripts/test-windows-installer.sh; a missing script fails the stage).
# Needs the packages of scripts/install-deps.sh; fails (never skips) when something is missing.
# Prints a closing "N passed, M failed" line. KIV_WINDOWS_SHOTS=<folder> keeps the smoke test's
# screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
started=$SECONDS

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=("mingw-w64 g++")
for tool in wine Xvfb xdotool import makensis; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "test-windows: not present: ${missing[*]} (scripts/install-deps.sh installs them)" >&2
    echo "0 passed, 1 failed"
    exit 1
fi

passed=0
failed=0
failures=()
step() { echo "=== test-windows: $1 ($((SECONDS - started)) s)" >&2; }
ok() {
    passed=$((passed + 1))
    echo "PASS $1" >&2
}
bad() {
    failed=$((failed + 1))
    failures+=("$1")
    echo "FAIL $1" >&2
}

step "backends"
source scripts/ccache.sh
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f build-win/CMakeCache.txt ]; then
    cmake -S tests/windows -B build-win "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "${CCACHE_LAUNCHER[@]}" >/dev/null
fi
cmake --build build-win --parallel "$(nproc)"

step "the program and its tests for Windows"
# Anything older than this marker was not made by this run's build.
build_started="$(mktemp "${TMPDIR:-/tmp}/kiv-windows-build.XXXXXX")"
scripts/build-windows.sh --tests
WINBUILD=${KIV_WINDOWS_BUILD_DIR:-build-windows}
[ -x build/tests/kiv_vault_check ] || cmake --build build --target kiv_vault_check

# Folders of this machine that nothing in the Windows programs may name (checked in their Wine
# traces below): the checkout, the dependency prefix and the home folder.
deps_prefix=$(scripts/windows-deps.sh 2>/dev/null | tail -n1)
build_machine_folders=("$ROOT" "$deps_prefix" "$HOME/")

# One Wine session for everything: the prefix is made once and goes away afterwards. Its home
# is a scratch folder too, so Wine links no folder of the real home into the prefix.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine.XXXXXX")"
export WINEPREFIX="$scratch/prefix" HOME="$scratch/home"
export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
xvfb_pid=""
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch" "$build_started"
}
trap cleanup EXIT

step "Wine prefix"
if ! wine wineboot --init >"$scratch/boot.log" 2>&1; then
    cat "$scratch/boot.log" >&2
    echo "test-windows: Wine could not set up its prefix" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
wineserver -w

# Wine has no Japanese font of its own: the tests see Debian's Noto CJK and DejaVu faces (Qt's
# offscreen platform reads the folder QT_QPA_FONTDIR names; the Windows platform asks Wine, which
# finds them in the prefix's Fonts folder).
fonts="$scratch/fonts"
mkdir -p "$fonts"
for f in /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc \
    /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc \
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
    /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
    /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf; do
    [ -f "$f" ] && ln -s "$f" "$fonts/"
done
cp -L "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
# Wine passes no QT_* variable of the Linux environment on to Windows programs: the font folder
# goes into the prefix's user environment instead.
wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d "$(winepath -w "$fonts")" /f >/dev/null 2>&1
# Wine reports every dot-name as hidden by itself; Windows lists them like any other name. Shown
# as Windows shows them, the hidden attribute the program sets is what the tests see.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
wineserver -w

# Runs a Windows program; its CR LF output is passed on plain.
run_win() { # log file, program, arguments...
    local log=$1
    shift
    local status=0
    timeout 1200 wine "$@" >"$log" 2>&1 || status=$?
    tr -d '\r' <"$log" >"$log.txt"
    return "$status"
}

step "backend tests"
if run_win "$scratch/backends.log" build-win/kiv_windows_tests.exe &&
    grep -q ' passed, 0 failed' "$scratch/backends.log.txt"; then
    ok "backends"
else
    bad "backends"
fi
tail -n 3 "$scratch/backends.log.txt" >&2

# A test program passed when it ended with status 0 and GoogleTest's summary says so (a crash
# under Wine can end with status 0 when its debugger takes over).
gtest_passed() { # log
    grep -q '^\[  PASSED  \]' "$1" && ! grep -q '^\[  FAILED  \]' "$1"
}
# The ui tests choose Qt's offscreen platform themselves.
for t in base app vault ui; do
    step "kiv_${t}_tests"
    if run_win "$scratch/$t.log" "$WINBUILD/tests/kiv_${t}_tests.exe" --gtest_brief=1 &&
        gtest_passed "$scratch/$t.log.txt"; then
        ok "kiv_${t}_tests"
        grep -E '^\[  PASSED  \]|tests ran|SKIPPED' "$scratch/$t.log.txt" >&2 || true
    else
        bad "kiv_${t}_tests"
        tail -n 60 "$scratch/$t.log.txt" >&2
    fi
done

step "window sizes at 100, 125, 150 and 200 %"
# The screen-fit tests once per scale on a scripted 1600 x 1000 screen, as CTest runs them on
# Linux. Qt splits the platform's arguments at colons, so the screen file is named by its Unix
# path (no drive letter), which Wine opens on its drive of the file system's root.
fit_ok=1
for scale in 100:1.0 125:1.25 150:1.50 200:2.0; do
    percent=${scale%%:*}
    screen="$(realpath "$WINBUILD/tests/screen_$percent.json")"
    if KIV_TEST_SCREEN="$screen" KIV_TEST_SCREEN_SCALE=${scale#*:} \
        run_win "$scratch/fit-$percent.log" "$WINBUILD/tests/kiv_ui_tests.exe" --gtest_brief=1 \
        --gtest_filter='ScreenFitTest.*' && gtest_passed "$scratch/fit-$percent.log.txt"; then
        echo "$percent %: $(grep -E '^\[  PASSED  \]' "$scratch/fit-$percent.log.txt")" >&2
    else
        fit_ok=0
        echo "$percent %:" >&2
        tail -n 30 "$scratch/fit-$percent.log.txt" >&2
    fi
done
if [ "$fit_ok" = 1 ]; then ok "window sizes"; else bad "window sizes"; fi

step "benchmarks of the Windows build"
# The key derivation and the login, under Wine beside the Linux build at the same moment: figures
# only (the README keeps them), no time limits. The step fails when a benchmark does not run.
bench_args=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
bench_ok=1
for b in "kiv_kdf_bench:BM_Pbkdf2_(OpenSSL|Ours)$" "kiv_store_bench:BM_Store_Login"; do
    program=${b%%:*}
    filter=${b#*:}
    if run_win "$scratch/$program.log" "$WINBUILD/bench/$program.exe" \
        --benchmark_filter="$filter" "${bench_args[@]}" &&
        grep -q '_median' "$scratch/$program.log.txt"; then
        echo "Windows build under Wine, $program:" >&2
        grep '_median' "$scratch/$program.log.txt" >&2
    else
        bench_ok=0
        tail -n 20 "$scratch/$program.log.txt" >&2
    fi
    if [ -x "build/bench/$program" ]; then
        echo "Linux build, $program:" >&2
        "build/bench/$program" --benchmark_filter="$filter" "${bench_args[@]}" 2>/dev/null |
            grep '_median' >&2 || true
    fi
done
if [ "$bench_ok" = 1 ]; then ok "benchmarks"; else bad "benchmarks"; fi

step "vault files between the Linux and the Windows build"
# The password reaches both programs through the environment (Unicode on Windows too).
master="interop マスター password 😀"
export KIV_CHECK_PASSWORD="$master"
linux_check=build/tests/kiv_vault_check
win_check="$WINBUILD/tests/kiv_vault_check.exe"
if run_win "$scratch/w-create.log" "$win_check" create "$(winepath -w "$scratch/from-windows.dat")" \
    "made-on-windows" &&
    "$linux_check" open "$scratch/from-windows.dat" | grep -qx "entry: made-on-windows"; then
    ok "a vault written on Windows opens on Linux"
else
    bad "a vault written on Windows opens on Linux"
    cat "$scratch/w-create.log.txt" >&2
fi
if "$linux_check" create "$scratch/from-linux.dat" "made-on-linux" >/dev/null &&
    run_win "$scratch/w-open.log" "$win_check" open "$(winepath -w "$scratch/from-linux.dat")" &&
    grep -qx "entry: made-on-linux" "$scratch/w-open.log.txt"; then
    ok "a vault written on Linux opens on Windows"
else
    bad "a vault written on Linux opens on Windows"
    cat "$scratch/w-open.log.txt" >&2
fi

step "nothing read from a folder of the build machine"
# Wine's +file trace shows every file a program opens or looks for. Copies of the programs run
# in a scratch folder (as a portable copy from a downloads folder would), so that a path into the
# checkout can only come from inside the program. Prints the offending trace lines.
planted_lookups() { # trace file
    local pattern="openssl\.cnf|/qt6?\.conf\b" folder
    # A folder counts from the start of a name: quoted, after a drive letter or Wine's Unix root
    # (not C:/users/root/ for /root/).
    for folder in "${build_machine_folders[@]}"; do
        [ -n "$folder" ] && [ "$folder" != / ] &&
            pattern+="|([\"(]|[a-z]:|/unix)$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$folder")"
    done
    # Backslashes (doubled in the trace's quoted names) read as slashes, so a path on the current
    # drive (C:\work\...) and a Unix path (/work/...) match alike.
    tr -d '\r' <"$1" | grep -a 'trace:file:' | sed 's/\\\\/\//g; s/\\/\//g' |
        grep -aiE "$pattern" | head -n 20 || true
}
# One check: the trace was written and holds no planted lookup.
trace_is_clean() { # description, trace file
    local found
    found=$(planted_lookups "$2")
    if [ -z "$found" ] && grep -aq 'trace:file:' "$2"; then
        ok "$1"
    else
        bad "$1"
        echo "${found:-no file trace was written}" >&2
    fi
}
portable="$scratch/portable"
mkdir -p "$portable"
cp "$win_check" "$portable/"
export KIV_CHECK_PASSWORD="planted"
if (cd "$portable" && WINEDEBUG=+file run_win "$scratch/trace-check.log" \
    "$portable/kiv_vault_check.exe" create "$(winepath -w "$scratch/traced.dat")" "traced"); then
    trace_is_clean "kiv_vault_check.exe reads no OpenSSL configuration and no folder of the build machine" \
        "$scratch/trace-check.log"
else
    bad "kiv_vault_check.exe reads no OpenSSL configuration and no folder of the build machine"
    tail -n 20 "$scratch/trace-check.log.txt" >&2
fi
# OpenSSL reads no configuration, not even one the environment names: one that activates only
# the null provider (no random source, no ciphers) would make every vault operation fail.
printf '%s\n' 'openssl_conf = openssl_init' '[openssl_init]' 'providers = provider_sect' \
    '[provider_sect]' 'null = null_sect' '[null_sect]' 'activate = 1' >"$scratch/null.cnf"
if OPENSSL_CONF="$(winepath -w "$scratch/null.cnf")" run_win "$scratch/null-conf.log" \
    "$portable/kiv_vault_check.exe" create "$(winepath -w "$scratch/null-conf.dat")" "x" &&
    "$linux_check" open "$scratch/null-conf.dat" | grep -qx "entry: x"; then
    ok "an OpenSSL configuration named in OPENSSL_CONF changes nothing"
else
    bad "an OpenSSL configuration named in OPENSSL_CONF changes nothing"
    cat "$scratch/null-conf.log.txt" >&2
fi
export KIV_CHECK_PASSWORD="$master"

step "smoke test of the program under a virtual display"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
sleep 1
shots="$scratch/shots"
mkdir -p "$shots"
exe="$ROOT/dist/windows/kiv-password-manager.exe"
profile="$(winepath -u "$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')")"
appdata="$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")"
app_pid=""
start_program() { # [exe [platform]]: started in its own folder
    # Wine's default font engine leaves some texts blank; FreeType (inside the program) draws
    # them. Windows itself keeps Qt's default. (Qt reads -platform from the command line.)
    local program=${1:-$exe} platform=${2:-windows:fontengine=freetype}
    (cd "$(dirname "$program")" &&
        exec wine "$program" -platform "$platform" >"$scratch/program.log" 2>&1) &
    app_pid=$!
}
stop_program() {
    wineserver -k >/dev/null 2>&1 || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
window() { # title -> id of the visible window of that exact title, within 60 s
    local id
    for _ in $(seq 1 300); do
        id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
width_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
keys() {
    local id="$1"
    shift
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key --delay 100 "$@"
}
type_text() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    xdotool type --delay 60 "$2"
}
wait_file() { # path -> within 30 s
    for _ in $(seq 1 150); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

smoke_master="smoke test master password"
vault="$profile/Documents/kiv_passwords.dat"
# The first start runs a portable copy (the program and its icon in a scratch folder) under
# Wine's file trace, up to its first window.
cp "$exe" "$ROOT/src/resources/icon.ico" "$portable/"
WINEDEBUG=+file start_program "$portable/kiv-password-manager.exe"
if id="$(window "保存先の選択")"; then
    ok "an empty profile opens the data location window"
    trace_is_clean "the program reads no folder of the build machine up to its first window" \
        "$scratch/program.log"
    sleep 1
    import -window "$id" "$shots/windows_save_location.png"
    keys "$id" Tab Tab space
    if id="$(window "パスワードマネージャー")"; then
        sleep 1
        import -window "$id" "$shots/windows_login_first_setup.png"
        type_text "$id" "$smoke_master"
        keys "$id" Tab
        type_text "$id" "$smoke_master"
        keys "$id" Return
    fi
    if wait_file "$vault" && sleep 1 &&
        KIV_CHECK_PASSWORD="$smoke_master" "$linux_check" open "$vault" >/dev/null; then
        ok "set-up in the program writes a vault the Linux build opens"
    else
        bad "set-up in the program writes a vault the Linux build opens"
        cat "$scratch/program.log" >&2
    fi
    if [ -f "$appdata/KIVPasswordManager/config.json" ]; then
        ok "the settings file is under %APPDATA%\\KIVPasswordManager"
    else
        bad "the settings file is under %APPDATA%\\KIVPasswordManager"
    fi
else
    bad "an empty profile opens the data location window"
    cat "$scratch/program.log" >&2
fi
stop_program

# The other way round: the settings name a vault the Linux build wrote; the login window opens
# it and the main window (1300 px wide, the login window 420) takes its place. (xdotool types
# ASCII reliably into Wine's windows, so this vault's password is ASCII.)
gui_master="typed into the login window"
KIV_CHECK_PASSWORD="$gui_master" "$linux_check" create "$scratch/for-login.dat" "made-on-linux" \
    >/dev/null
mkdir -p "$appdata/KIVPasswordManager"
printf '{"data_file": "%s"}' "$(winepath -w "$scratch/for-login.dat" | sed 's/\\/\\\\/g')" \
    >"$appdata/KIVPasswordManager/config.json"
start_program
opened=no
if id="$(window "パスワードマネージャー")"; then
    sleep 1
    type_text "$id" "$gui_master"
    keys "$id" Return
    for _ in $(seq 1 100); do
        id="$(xdotool search --onlyvisible --name "^パスワードマネージャー\$" | tail -1 || true)"
        if [ -n "$id" ] && [ "$(width_of "$id")" -gt 1000 ]; then
            opened=yes
            sleep 1
            import -window "$id" "$shots/windows_main_window.png"
            break
        fi
        sleep 0.2
    done
fi
if [ "$opened" = yes ]; then
    ok "the program opens a vault the Linux build wrote"
else
    bad "the program opens a vault the Linux build wrote"
    cat "$scratch/program.log" >&2
fi
stop_program

# Qt's own Windows font engine, as on Windows, with the colour-emoji font of the prefix (a font
# of bitmaps, no outlines) as a fallback face: the first start's window comes up and the program
# is still running a few seconds later.
mv "$appdata/KIVPasswordManager/config.json" "$scratch/config.json.kept"
start_program "$exe" windows
if window "保存先の選択" >/dev/null && sleep 3 && kill -0 "$app_pid" 2>/dev/null &&
    ! grep -q "Unhandled\|page fault" "$scratch/program.log"; then
    ok "with Qt's own font engine and a colour-emoji font the program starts"
else
    bad "with Qt's own font engine and a colour-emoji font the program starts"
    cat "$scratch/program.log" >&2
fi
stop_program
mv "$scratch/config.json.kept" "$appdata/KIVPasswordManager/config.json"

# The secret marks on the real Windows clipboard: one process copies as the program does, a
# second one reads with OpenClipboard and GetClipboardData, as a clipboard history would.
step "secret marks on the Windows clipboard"
wine "$WINBUILD/tests/kiv_clipboard_writer.exe" -platform windows "clipboard-secret-42" \
    >"$scratch/writer.log" 2>&1 &
writer_pid=$!
for _ in $(seq 1 150); do
    grep -q "on the clipboard" "$scratch/writer.log" 2>/dev/null && break
    sleep 0.2
done
run_win "$scratch/reader.log" "$WINBUILD/tests/kiv_clipboard_reader.exe" || true
expected="text: clipboard-secret-42
ExcludeClipboardContentFromMonitorProcessing: 00000000
CanIncludeInClipboardHistory: 00000000
CanUploadToCloudClipboard: 00000000"
if [ "$(cat "$scratch/reader.log.txt")" = "$expected" ]; then
    ok "a copied secret carries its marks on the Windows clipboard"
else
    bad "a copied secret carries its marks on the Windows clipboard"
    cat "$scratch/reader.log.txt" "$scratch/writer.log" >&2
fi
kill "$writer_pid" 2>/dev/null || true
wineserver -k >/dev/null 2>&1 || true
wait "$writer_pid" 2>/dev/null || true

kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
unset DISPLAY
if [ -n "${KIV_WINDOWS_SHOTS:-}" ]; then
    mkdir -p "$KIV_WINDOWS_SHOTS"
    cp "$shots"/*.png "$KIV_WINDOWS_SHOTS"/ 2>/dev/null || true
fi

step "installer"
# The installer this run's build made (named after the project's version, written anew by
# scripts/build-windows.sh above), never an older one left in the folder.
version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
installer="dist/windows/kiv-password-manager-$version-setup.exe"
if [ ! -x scripts/test-windows-installer.sh ]; then
    bad "installer (scripts/test-windows-installer.sh is missing)"
elif [ ! -f "$installer" ] || [ ! "$installer" -nt "$build_started" ]; then
    bad "installer ($installer was not made by this run's build)"
elif scripts/test-windows-installer.sh "$installer" >"$scratch/installer.log" 2>&1; then
    ok "installer"
    tail -n 3 "$scratch/installer.log" >&2
else
    bad "installer"
    tail -n 40 "$scratch/installer.log" >&2
fi

step "done"
for f in "${failures[@]}"; do echo "failed: $f" >&2; done
echo "test-windows: took $((SECONDS - started)) s" >&2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
