// guess_columns: where the columns of a CSV of no known source probably go, from the names in
// its header.

#include "vault/import_formats/column_guess.h"

#include <array>
#include <string>

#include "base/text.h"
#include "vault/import_formats/foreign_import.h"

namespace kiv::import_formats {
namespace {

// A header name as compared with the lists below: in its compatible form (full-width "ＩＤ" is
// "ID", half-width "ﾊﾟｽﾜｰﾄﾞ" is "パスワード"), lower case, without blanks, "_", "-", "・".
std::string guess_key(std::string_view name) {
    std::string lowered = text::to_lower(text::trim(text::fold_compatible(name)));
    std::string key;
    std::size_t i = 0;
    while (i < lowered.size()) {
        const std::size_t start = i;
        const char32_t cp = text::decode_one(lowered, i);
        if (text::is_space(cp) || cp == U'_' || cp == U'-' || cp == U'\u30FB' || cp == U'/') {
            continue;
        }
        key.append(lowered, start, i - start);
    }
    return key;
}

struct Target {
    std::optional<std::size_t> ColumnAssignment::*slot;
    std::vector<std::string_view> exact;     // whole names, in order of preference
    std::vector<std::string_view> contains;  // parts of a longer name
};

const std::array<Target, 4>& targets() {
    static const std::array<Target, 4> list{{
        {&ColumnAssignment::password,
         {"password", "pass", "passwd", "pwd", "loginpassword", "パスワード", "暗証番号"},
         {"password", "パスワード"}},
        {&ColumnAssignment::user,
         {"username",      "user",           "login",        "loginname",
          "loginusername", "email",          "emailaddress", "mail",
          "account",       "userid",         "loginid",      "id",
          "ユーザー名",    "ユーザ名",       "ユーザーid",   "ユーザid",
          "ログインid",    "ログイン名",     "アカウント",   "アカウント名",
          "メール",        "メールアドレス", "ユーザー"},
         {"username", "ユーザー", "ユーザ", "ログインid", "アカウント", "メールアドレス"}},
        {&ColumnAssignment::site,
         {"サービス名url", "name",       "title",       "site",     "sitename", "service",
          "servicename",   "サービス名", "サービス",    "サイト名", "サイト",   "名前",
          "タイトル",      "名称",       "url",         "uri",      "website",  "loginuri",
          "address",       "アドレス",   "ウェブサイト"},
         {"サービス", "サイト", "タイトル", "url"}},
        {&ColumnAssignment::note,
         {"note", "notes", "memo", "comment", "comments", "extra", "remarks", "メモ", "備考",
          "コメント", "ノート", "注記"},
         {"メモ", "備考", "note"}},
    }};
    return list;
}

}  // namespace

bool is_column_name(std::string_view name) {
    const std::string key = guess_key(name);
    for (const Target& target : targets()) {
        for (auto word : target.exact) {
            if (key == word) return true;
        }
    }
    return false;
}

ColumnAssignment guess_columns(const std::vector<std::string>& header) {
    std::vector<std::string> keys;
    keys.reserve(header.size());
    for (const auto& name : header)
        keys.push_back(guess_key(name));
    std::vector<bool> taken(keys.size(), false);
    ColumnAssignment out;
    const auto take = [&](std::optional<std::size_t>& slot, auto&& fits) {
        for (std::size_t i = 0; i < keys.size() && !slot; ++i) {
            if (!taken[i] && !keys[i].empty() && fits(keys[i])) {
                slot = i;
                taken[i] = true;
            }
        }
    };
    // Whole names first, in each list's order of preference, then names that contain a word.
    for (const Target& target : targets()) {
        for (auto word : target.exact)
            take(out.*target.slot, [word](const std::string& key) { return key == word; });
    }
    for (const Target& target : targets()) {
        for (auto word : target.contains) {
            take(out.*target.slot,
                 [word](const std::string& key) { return key.find(word) != std::string::npos; });
        }
    }
    return out;
}

}  // namespace kiv::import_formats
