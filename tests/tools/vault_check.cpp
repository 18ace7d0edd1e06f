// A vault file written on one platform must open on the other. This small program, built for
// Linux and for Windows, writes a vault with one entry or opens one and prints its entries, so
// the Windows tests can hand vaults across the two builds (and to and from the real program).
//
//   kiv_vault_check create <vault file> <master password> <site>
//   kiv_vault_check open <vault file> <master password>      (prints "entry: <site>" per entry)
//
// Exit status 0 on success, 1 when the vault cannot be opened with the password, 2 on bad use.
// Test data only: the password on the command line is a throw-away one.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_file.h"
#include "vault/entries.h"
#include "vault/password_store.h"

int main(int argc, char** argv) {
    using namespace kiv;
    if (argc < 4) {
        std::fprintf(stderr, "usage: kiv_vault_check create|open <file> <password> [site]\n");
        return 2;
    }
    const std::string_view command = argv[1];
    app::DATA_FILE = std::filesystem::path(argv[2]);
    const std::string_view master = argv[3];
    try {
        PasswordStore store;
        if (command == "create" && argc == 5) {
            store.setup(master, false);
            if (!store.is_unlocked()) return 1;
            Json entry = Json::object();
            entry["category"] = "web";
            entry["site"] = argv[4];
            entry["user"] = "user";
            entry["password"] = "entry-password";
            entry["note"] = "メモ 😀";
            store.upsert_entry(std::nullopt, entry);
            std::printf("created %s\n", argv[2]);
            return 0;
        }
        if (command == "open" && argc == 4) {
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
    std::fprintf(stderr, "usage: kiv_vault_check create|open <file> <password> [site]\n");
    return 2;
}
