#include "vault/passwords/common_passwords.h"

#include <algorithm>
#include <array>

namespace kiv::checkup {

namespace {

// Sorted, lower case.
constexpr std::array<std::string_view, 120> COMMON = [] {
    std::array<std::string_view, 120> list = {
        "000000",       "0000000000",    "00000000000000", "1111111111",   "111111111111",
        "112233",       "121212",        "123123",         "123123123",    "123123123123",
        "1234",         "12341234",      "123412341234",   "12345",        "123456",
        "1234567",      "12345678",      "123456789",      "1234567890",   "12345678900",
        "12345678901",  "123456789012",  "1234567890123",  "12345678910",  "1234qwer",
        "123abc",       "123qwe",        "123qweasdzxc",   "147258369",    "159753",
        "1q2w3e",       "1q2w3e4r",      "1q2w3e4r5t",     "1q2w3e4r5t6y", "1qaz2wsx",
        "1qaz2wsx3edc", "222222",        "4444",           "555555",       "654321",
        "666666",       "696969",        "7777777",        "87654321",     "888888",
        "987654321",    "9876543210",    "999999",         "aa123456",     "aaaaaa",
        "abc123",       "abc12345",      "abc123456",      "abcd1234",     "abcdef",
        "abcdefg",      "abcdefgh",      "abcdefghijkl",   "admin",        "admin123",
        "admin1234",    "administrator", "asdf1234",       "asdfasdf",     "asdfgh",
        "asdfghjkl",    "azerty",        "baseball",       "charlie",      "dragon",
        "football",     "football123",   "hello123",       "iloveyou",     "iloveyou123",
        "iloveyou1234", "letmein",       "letmein123",     "letmein1234",  "login",
        "master",       "monkey",        "password",       "password1",    "password12",
        "password123",  "password1234",  "password12345",  "passw0rd",     "pokemon",
        "princess",     "qazwsx",        "qazwsxedc",      "qwe123",       "qwerty",
        "qwerty123",    "qwerty123456",  "qwertyui",       "qwertyuiop",   "qwertyuiop123",
        "sakura",       "sakura123",     "shadow",         "starwars",     "sunshine",
        "superman",     "trustno1",      "welcome",        "welcome123",   "welcome1234",
        "zaq12wsx",     "zxcvbn",        "zxcvbnm",        "zxcvbnm123",   "パスワード",
        "あいうえお",   "ぱすわーど",    "ありがとう",     "さくら",       "すきです",
    };
    std::sort(list.begin(), list.end());
    return list;
}();

// Orders like comparing `password` lowered, without making a lowered copy of it.
int compare_lowered(std::string_view listed, std::string_view password) {
    const std::size_t n = std::min(listed.size(), password.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(listed[i]);
        auto b = static_cast<unsigned char>(password[i]);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b) return a < b ? -1 : 1;
    }
    return listed.size() == password.size() ? 0 : (listed.size() < password.size() ? -1 : 1);
}

bool on_list(std::string_view password) {
    const auto it = std::lower_bound(COMMON.begin(), COMMON.end(), password,
                                     [](std::string_view listed, std::string_view pw) {
                                         return compare_lowered(listed, pw) < 0;
                                     });
    return it != COMMON.end() && compare_lowered(*it, password) == 0;
}

// The password without the ASCII digits and symbols at its end: "Password2024!" -> "Password".
std::string_view base_word(std::string_view password) {
    std::size_t end = password.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(password[end - 1]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c >= 0x80 || letter) break;
        --end;
    }
    return password.substr(0, end);
}

}  // namespace

bool is_common_password(std::string_view password) {
    if (on_list(password)) return true;
    const std::string_view base = base_word(password);
    return !base.empty() && base.size() < password.size() && on_list(base);
}

}  // namespace kiv::checkup
