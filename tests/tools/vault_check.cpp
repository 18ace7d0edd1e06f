// A vault file written on one platform must open on the other. This small program, built for
// Linux and for Windows, writes a vault with one entry or opens one and prints its entries, so
// the Windows tests can hand vaults across the two builds (and to and from the real program).
//
//   KIV_CHECK_PASSWORD=<master password> kiv_vault_check create <vault file> <site>
//   KIV_CHECK_PASSWORD=<master password> kiv_vault_check open <vault file>
//
// "open" prints "entry: <site>" per entry. Exit status 0 on success, 1 when the vault cannot be
// opened with the password, 2 on bad use. The password comes from the environment, which reaches
// a Windows program as Unicode text (its command line would be cut down to the ANSI code page).
// Test data only: the password is a throw-away one.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_file.h"
#include "app/paths.h"
#include "vault/files/path_text.h"
#include "vault/model/entries.h"
#include "vault/store/password_store.h"

int main(int argc, char** argv) {
    using namespace kiv;
    const std::optional<std::string> password = app::process_env("KIV_CHECK_PASSWORD");
    if (argc < 3 || !password) {
        std::fprintf(stderr,
                     "usage: KIV_CHECK_PASSWORD=... kiv_vault_check create|open <file> [site]\n");
        return 2;
    }
    const std::string_view command = argv[1];
    app::DATA_FILE = files::path_from_utf8(argv[2]);
    const std::string_view master = *password;
    try {
        PasswordStore store;
        if (command == "create" && argc == 4) {
            store.setup(master, false);
            if (!store.is_unlocked()) return 1;
            Json entry = Json::object();
            entry["category"] = "web";
            entry["site"] = argv[3];
            entry["user"] = "user";
            entry["password"] = "entry-password";
            entry["note"] = "メモ 😀";
            store.upsert_entry(std::nullopt, entry);
            std::printf("created %s\n", argv[2]);
            return 0;
        }
        if (command == "open" && argc == 3) {
            if (!store.login(master)) {
                std::fprintf(stderr, "cannot open %s with this password\n", argv[2]);
                return 1;
            }
            for (const auto& entry : store.entries())
                std::printf("entry: %s\n", std::string(entry_text(entry, "site")).c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: KIV_CHECK_PASSWORD=... kiv_vault_check create|open <file> [site]\n");
    return 2;
}
