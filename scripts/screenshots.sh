#!/usr/bin/env bash
# Takes screenshots of the windows into docs/screenshots/: runs the program under a virtual X
# display with a throw-away HOME and APPDATA, drives it with the keyboard and the mouse (sample
# entries, among them a credit card) and captures each window.
# Usage: scripts/screenshots.sh [path/to/kiv-password-manager]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
exe="${1:-build/src/kiv-password-manager}"
[ -x "$exe" ] || scripts/build.sh
exe="$(realpath "$exe")"
out="$(pwd)/docs/screenshots"
mkdir -p "$out"

scratch="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$scratch/home" APPDATA="$scratch/appdata"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$APPDATA" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
sleep 1

start() {
    "$exe" >"$scratch/app.log" 2>&1 &
    app_pid=$!
}
stop() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# Waits for a window whose title is exactly $1 and prints its id.
window() {
    for _ in $(seq 1 100); do
        id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    echo "no window '$1'" >&2
    cat "$scratch/app.log" >&2
    return 1
}
shot() {  # window id, file name
    xdotool mousemove 1399 899  # no hover highlight in the picture
    sleep 0.7
    import -window "$1" "$out/$2.png"
    echo "saved docs/screenshots/$2.png"
}
keys() {  # window id, keys...
    local id="$1"
    shift
    xdotool windowfocus --sync "$id"
    xdotool key --delay 80 "$@"
}
type_text() {  # window id, text (slowly: xdotool maps each kana to a spare key first)
    xdotool windowfocus --sync "$1"
    xdotool type --delay 110 "$2"
}
click() {  # window id, x, y inside the window
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.4
}

# Places inside the main window (1300 x 600) and the entry dialog (540 wide).
main_add=(915 31)
main_import=(1135 31)
main_settings=(1238 31)
side_all=(60 117)
side_web=(80 141)
side_app=(85 165)
side_card=(90 189)
side_bank=(75 213)
side_pc=(70 261)
dialog_first_field=(260 229)
# Adds an entry through the entry dialog: the sidebar row of its category (the dialog opens on
# it), the texts of its fields in order (Tab between them), then the note. Prints the dialog id
# before saving when asked to keep it open for a screenshot ($1 = "shot:<name>").
add_entry() {
    local shot_spec=""
    if [[ "$1" == shot:* ]]; then
        shot_spec="$1"
        shift
    fi
    local main_id="$1" cat_x="$2" cat_y="$3"
    shift 3
    click "$main_id" "$cat_x" "$cat_y"
    click "$main_id" "${main_add[@]}"
    local dlg
    dlg="$(window "パスワードを追加")"
    # The dialog is as tall as its field set; the note and the buttons sit at its bottom.
    local height
    height="$(xdotool getwindowgeometry --shell "$dlg" | sed -n 's/^HEIGHT=//p')"
    click "$dlg" "${dialog_first_field[@]}"
    local note="${*: -1}"
    local n=$(($# - 1)) i=0
    for text in "$@"; do
        i=$((i + 1))
        [ "$i" -gt "$n" ] && break
        [ "$i" -gt 1 ] && xdotool key Tab
        xdotool type --delay 110 "$text"
    done
    click "$dlg" 270 $((height - 95))
    [ -n "$note" ] && xdotool type --delay 110 "$note"
    if [ -n "$shot_spec" ]; then
        shot "$dlg" "${shot_spec#shot:}"
    fi
    click "$dlg" 186 $((height - 31))
    sleep 1
}

master="sakura mochi to aoi umi"

# 1. First start: the data location window, then first setup, the recovery code, the main window.
start
id="$(window "保存先の選択")"
shot "$id" 01_save_location
keys "$id" Tab Tab space
id="$(window "パスワードマネージャー")"
shot "$id" 02_login_first_setup
type_text "$id" "$master"
keys "$id" Tab
type_text "$id" "$master"
shot "$id" 03_login_first_setup_typed
keys "$id" Return
id="$(window "復旧コードの確認")"
shot "$id" 04_recovery_code
keys "$id" space Tab space Tab space
id="$(window "パスワードマネージャー")"
shot "$id" 05_main_window
# Sample entries; the credit card's dialog is shot before it is saved.
add_entry "shot:12_entry_dialog_card" "$id" "${side_card[@]}" \
    "サンプルカード" "4980 1234 5678 9012" "08/29" "HANAKO YAMADA" "123" "家族カード。引き落としは毎月27日"
add_entry "$id" "${side_web[@]}" "https://mail.example.jp" "hanako@example.jp" "x7#Lp2vQ9m" "仕事用のメール"
add_entry "$id" "${side_web[@]}" "ショッピングサイト" "hanako.yamada" "x7#Lp2vQ9m" ""
add_entry "$id" "${side_app[@]}" "写真編集アプリ" "hanako@example.jp" "m3V@k9pLw" "年間プラン、3月更新"
add_entry "$id" "${side_bank[@]}" "みどり銀行" "本店営業部" "1234567" "ヤマダ ハナコ" "普通" "給与の振込口座"
add_entry "$id" "${side_pc[@]}" "自宅のノートPC" "hanako" "Rw8%bn5Yc" ""
click "$id" "${side_all[@]}"
shot "$id" 13_main_window_entries
click "$id" "${main_settings[@]}"
sid="$(window "設定")"
shot "$sid" 14_settings_menu
# The check-up, the menu's last item (six Tabs from the first).
keys "$sid" Tab Tab Tab Tab Tab Tab space
cid="$(window "パスワードの点検")"
shot "$cid" 19_password_checkup
keys "$cid" Escape
# The generator: "生成" is three Tabs after the password field (👁, コピー, 生成).
click "$id" "${side_web[@]}"
click "$id" "${main_add[@]}"
dlg="$(window "パスワードを追加")"
click "$dlg" "${dialog_first_field[@]}"
keys "$dlg" Tab Tab Tab Tab Tab space
gid="$(window "パスワードを生成")"
shot "$gid" 18_password_generator
keys "$gid" Escape
keys "$dlg" Escape
# A login with a two-step key: the key field is the fourth Tab after the password (👁, コピー,
# 生成); the dialog shows the current code under it. Saved, so the list has one entry with a code.
click "$id" "${side_web[@]}"
click "$id" "${main_add[@]}"
dlg="$(window "パスワードを追加")"
click "$dlg" "${dialog_first_field[@]}"
type_text "$dlg" "https://cloud.example.jp"
keys "$dlg" Tab
type_text "$dlg" "hanako@example.jp"
keys "$dlg" Tab
type_text "$dlg" "Zp4!rT8wKq"
keys "$dlg" Tab Tab Tab Tab
type_text "$dlg" "jbsw y3dp ehpk 3pxp"
sleep 1
shot "$dlg" 21_entry_dialog_totp
height="$(xdotool getwindowgeometry --shell "$dlg" | sed -n 's/^HEIGHT=//p')"
click "$dlg" 186 $((height - 31))
sleep 1
# The preview of a browser's password file (Chrome's CSV layout), closed without importing.
cat >"$HOME/Chrome パスワード.csv" <<'CSV'
name,url,username,password,note
社内ポータル,https://portal.example.co.jp/login,hanako.yamada,Tq4#vN8wLp,
example.com,https://example.com/,hanako@example.jp,m9!Rz2Kc,
オンライン書店,https://books.example.jp/,hanako,"pa,ss""word",ポイントカード番号は手帳に
CSV
click "$id" "${main_import[@]}"
fid="$(window "インポートするファイル")"
type_text "$fid" "$HOME/Chrome パスワード.csv"
keys "$fid" Return
pid="$(window "インポートの確認")"
shot "$pid" 20_import_preview
keys "$pid" Escape
stop

# 2. Second start: unlock mode, a wrong password, the recovery window and its reset step.
start
id="$(window "パスワードマネージャー")"
shot "$id" 06_login_unlock
type_text "$id" "wrong password"
keys "$id" Return
shot "$id" 07_login_wrong_password
keys "$id" Tab Tab space
rid="$(window "マスターパスワードの復旧")"
shot "$rid" 08_recovery_code_step
type_text "$rid" "abcde-fghjk"
keys "$rid" Return
shot "$rid" 09_recovery_wrong_code
keys "$rid" Tab Tab space
shot "$rid" 10_recovery_reset_step
stop

# 3. A damaged vault file: only the restore is offered.
vault="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["data_file"])' \
    "$APPDATA/KIVPasswordManager/config.json")"
printf '{"broken": ' >"$vault"
start
id="$(window "パスワードマネージャー")"
shot "$id" 11_login_damaged_file
stop
