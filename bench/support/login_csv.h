#pragma once

// Bitwarden CSVs of made-up logins as people keep them, for the benchmarks of imports:
// reproducible from a fixed seed.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "support/random_text.h"

namespace kiv::bench {

inline constexpr std::string_view BITWARDEN_CSV_HEADER =
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
    "login_totp\n";

inline constexpr std::string_view LOGIN_FOLDERS[] = {
    "", "", "", "仕事", "個人", "銀行", "ショッピング", "SNS", "ゲーム", "Work", "Family", "開発"};
inline constexpr std::string_view LOGIN_SERVICES[] = {
    "Amazon",   "楽天市場", "GitHub",       "Google", "Yahoo! JAPAN",
    "メルカリ", "Netflix",  "三井住友銀行", "Slack",  "Zoom"};

// A cell as a CSV writer writes it: quoted when it holds a comma, a quote or a line break.
inline void append_cell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(cell);
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// One login as a person keeps it: a service's name and address, an e-mail address, a generated
// password, now and then a note of a few lines or a two-step key.
inline void append_login(std::string& out, std::mt19937& rng, std::size_t i,
                         std::string_view folder) {
    const std::string id = std::to_string(i);
    const std::string service =
        std::string(LOGIN_SERVICES[i % std::size(LOGIN_SERVICES)]) + " " + id;
    const std::string host = "login.service-" + id + ".example.co.jp";
    const std::string password =
        random_text(rng, 14 + rng() % 12,
                    "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*+-=?@^_,\"");
    append_cell(out, folder);
    out.append(i % 17 == 0 ? ",1" : ",").append(",login,");
    append_cell(out, service);
    out += ',';
    if (i % 5 == 0) {
        append_cell(out,
                    "秘密の質問: 最初に飼ったペットの名前\n回答は手帳に控えてある。\n"
                    "会員番号 " +
                        id + "（2019 年登録）");
    }
    out.append(",,0,https://").append(host).append("/signin?ref=bw,");
    append_cell(out, "user" + id + (i % 3 == 0 ? "@example.jp" : "@mail.example.com"));
    out += ',';
    append_cell(out, password);
    out += ',';
    if (i % 10 == 0) out.append("JBSWY3DPEHPK3PXP");
    out += '\n';
}

// About `target_bytes` of logins in a handful of folders.
inline std::string logins_csv(std::size_t target_bytes) {
    std::mt19937 rng(37);
    std::string csv(BITWARDEN_CSV_HEADER);
    csv.reserve(target_bytes + 1024);
    for (std::size_t i = 0; csv.size() < target_bytes; ++i)
        append_login(csv, rng, i, LOGIN_FOLDERS[i % std::size(LOGIN_FOLDERS)]);
    return csv;
}

// `rows` logins, each in a folder no other has.
inline std::string one_folder_per_row_csv(std::size_t rows) {
    std::mt19937 rng(40);
    std::string csv(BITWARDEN_CSV_HEADER);
    for (std::size_t i = 0; i < rows; ++i)
        append_login(csv, rng, i, "フォルダー " + std::to_string(i));
    return csv;
}

}  // namespace kiv::bench
