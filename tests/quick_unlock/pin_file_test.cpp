#include "quick_unlock/pin_file.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sys/stat.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "quick_unlock/linux/secret_service_key_store.h"
#include "quick_unlock/test_keyring.h"
#include "support/test_env.h"
#include "vault/crypto/crypto.h"
#include "vault/crypto/fernet.h"

namespace kiv::quick_unlock {
namespace {

using test::TestKeyring;

const std::string JAPANESE_MASTER = "ひらがなカタカナ漢字🔐🗝️ｶﾅ correct horse";

void remove_pin_file() {
    std::error_code ec;
    std::filesystem::remove(PIN_FILE(), ec);
}

// Replaces the process key store with one on the given bus for the life of a test.
class KeyStoreOverride {
public:
    explicit KeyStoreOverride(std::shared_ptr<KeyStore> store) { set_pin_key_store(store); }
    ~KeyStoreOverride() { set_pin_key_store(nullptr); }
};

class PinFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        remove_pin_file();
        store_->delete_key();
    }
    void TearDown() override {
        remove_pin_file();
        store_->delete_key();
    }

    const TestKeyring& keyring_ = test::session_keyring();
    std::shared_ptr<SecretServiceKeyStore> store_ = std::make_shared<SecretServiceKeyStore>();
    KeyStoreOverride override_{store_};
};

// What a keyring manager sees of the stored key: label and attributes of every matching item.
struct KeyringItem {
    QString label;
    QMap<QString, QString> attributes;
};

std::vector<KeyringItem> items_of_this_program(const std::string& bus_address) {
    const QString name = QStringLiteral("kiv-test-keyring-view");
    qDBusRegisterMetaType<QMap<QString, QString>>();
    std::vector<KeyringItem> items;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(bus_address), name);
        QMap<QString, QString> query{
            {"application",
             QString::fromUtf8(SECRET_APPLICATION.data(), SECRET_APPLICATION.size())},
            {"purpose", QString::fromUtf8(SECRET_PURPOSE.data(), SECRET_PURPOSE.size())}};
        QDBusMessage search =
            QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                           "org.freedesktop.Secret.Service", "SearchItems");
        search << QVariant::fromValue(query);
        const QDBusMessage reply = bus.call(search);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QList<QDBusObjectPath> paths;
        if (reply.arguments().size() == 2) {
            for (int i = 0; i < 2; ++i) {
                QList<QDBusObjectPath> part;
                reply.arguments().at(i).value<QDBusArgument>() >> part;
                paths += part;
            }
        }
        for (const auto& path : paths) {
            KeyringItem item;
            for (const char* property : {"Label", "Attributes"}) {
                QDBusMessage get =
                    QDBusMessage::createMethodCall("org.freedesktop.secrets", path.path(),
                                                   "org.freedesktop.DBus.Properties", "Get");
                get << QStringLiteral("org.freedesktop.Secret.Item") << QString(property);
                const QDBusMessage value = bus.call(get);
                const QVariant v = value.arguments().value(0).value<QDBusVariant>().variant();
                if (std::string(property) == "Label") {
                    item.label = v.toString();
                } else {
                    v.value<QDBusArgument>() >> item.attributes;
                }
            }
            items.push_back(item);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return items;
}

// The file key as the program derives it, with a chosen entropy and description.
std::string fernet_key_for(const Secret& stored_key, const std::string& entropy,
                           const std::string& description) {
    unsigned char out[32];
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    char digest[] = "SHA256";
    std::string key(stored_key.view());
    std::string salt = entropy;
    std::string info = description;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key.data(), key.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end()};
    EXPECT_EQ(EVP_KDF_derive(ctx, out, sizeof out, params), 1);
    EVP_KDF_CTX_free(ctx);
    return crypto::b64url_encode(std::string(reinterpret_cast<char*>(out), sizeof out));
}

TEST_F(PinFileTest, WithoutAFileNothingIsOnAndNothingLoads) {
    EXPECT_FALSE(pin_file_exists());
    EXPECT_FALSE(load_pin_master().has_value());
}

TEST_F(PinFileTest, JapaneseAndEmojiPasswordSurvivesTheRoundTrip) {
    save_pin_master(Secret(JAPANESE_MASTER));
    ASSERT_TRUE(pin_file_exists());
    const auto loaded = load_pin_master();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->view(), JAPANESE_MASTER);

    const auto path = PIN_FILE();
    EXPECT_EQ(path, std::filesystem::path(std::getenv("HOME")) / ".kiv_pin.dat");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = test::read_file(path);
    EXPECT_EQ(bytes.find("correct horse"), std::string::npos);
    EXPECT_EQ(bytes.find("漢字"), std::string::npos);
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) {
        if (e.path().filename().string().rfind(".kiv_pin.dat", 0) == 0) ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(PinFileTest, KeyLivesInTheKeyringUnderThisProgramsNameAndAReadableLabel) {
    save_pin_master(Secret(JAPANESE_MASTER));
    const auto items = items_of_this_program(keyring_.bus_address());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label.toStdString(), SECRET_LABEL);
    EXPECT_EQ(items[0].attributes.value("xdg:schema").toStdString(), SECRET_SCHEMA_NAME);
    const auto key = store_->load_key();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 32u);

    // Saving again keeps the one key (no pile of items) and the file still opens.
    save_pin_master(Secret("another password"));
    EXPECT_EQ(items_of_this_program(keyring_.bus_address()).size(), 1u);
    EXPECT_EQ(store_->load_key()->view(), key->view());
    EXPECT_EQ(load_pin_master()->view(), "another password");
}

TEST_F(PinFileTest, SavingAgainReplacesTheWholeContent) {
    save_pin_master(Secret(std::string(300, 'x') + JAPANESE_MASTER));
    const std::string first = test::read_file(PIN_FILE());
    save_pin_master(Secret("short"));
    const std::string second = test::read_file(PIN_FILE());
    EXPECT_LT(second.size(), first.size());
    EXPECT_EQ(load_pin_master()->view(), "short");
}

TEST_F(PinFileTest, DamagedOrForeignFilesLoadNothingSilently) {
    save_pin_master(Secret(JAPANESE_MASTER));
    const std::string good = test::read_file(PIN_FILE());
    const auto key = store_->load_key();
    ASSERT_TRUE(key.has_value());
    auto flip = [&](std::size_t at) {
        std::string s = good;
        s[at] = s[at] == 'A' ? 'B' : 'A';
        return s;
    };
    // Same password, sealed under another account's key.
    const std::string foreign =
        Fernet(fernet_key_for(Secret(crypto::random_bytes(32)), std::string(PIN_ENTROPY),
                              std::string(PIN_DATA_DESCRIPTION)))
            .encrypt(JAPANESE_MASTER);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"first byte changed", flip(0)},
        {"a byte in the middle changed", flip(good.size() / 2)},
        {"last byte changed", flip(good.size() - 1)},
        {"cut short", good.substr(0, good.size() - 5)},
        {"one byte more", good + "A"},
        {"not a token", "this is no PIN file\n"},
        {"binary noise", std::string("\x80\x00\xff\x10", 4)},
        {"another account's file", foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(PIN_FILE(), c.bytes);
        EXPECT_TRUE(pin_file_exists());
        EXPECT_FALSE(load_pin_master().has_value());
    }
    test::write_file(PIN_FILE(), good);
    EXPECT_EQ(load_pin_master()->view(), JAPANESE_MASTER);
}

TEST_F(PinFileTest, OnlyTheProgramsEntropyAndDescriptionOpenAFile) {
    save_pin_master(Secret("x"));  // makes the key
    const auto key = store_->load_key();
    ASSERT_TRUE(key.has_value());
    const std::string entropy(PIN_ENTROPY);
    const std::string description(PIN_DATA_DESCRIPTION);
    const struct {
        const char* name;
        std::string fernet_key;
        bool opens;
    } cases[] = {
        {"this program's values", fernet_key_for(*key, entropy, description), true},
        {"another entropy", fernet_key_for(*key, "KIV-PIN-2", description), false},
        {"no entropy", fernet_key_for(*key, "", description), false},
        {"another description", fernet_key_for(*key, entropy, "Other PIN"), false},
        {"the stored key itself", crypto::b64url_encode(std::string(key->view())), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(PIN_FILE(), Fernet(c.fernet_key).encrypt("秘密のパスワード"));
        const auto loaded = load_pin_master();
        EXPECT_EQ(loaded.has_value(), c.opens);
        if (loaded) {
            EXPECT_EQ(loaded->view(), "秘密のパスワード");
        }
    }
}

TEST_F(PinFileTest, BytesThatAreNotUtf8LoadNothing) {
    save_pin_master(Secret("x"));
    const auto key = store_->load_key();
    const std::string fernet_key =
        fernet_key_for(*key, std::string(PIN_ENTROPY), std::string(PIN_DATA_DESCRIPTION));
    test::write_file(PIN_FILE(), Fernet(fernet_key).encrypt("abc\xff\xfe"));
    EXPECT_FALSE(load_pin_master().has_value());
}

TEST_F(PinFileTest, AMissingKeyLoadsNothingAndTheNextSaveStartsOver) {
    save_pin_master(Secret(JAPANESE_MASTER));
    store_->delete_key();
    EXPECT_TRUE(pin_file_exists());
    EXPECT_FALSE(load_pin_master().has_value());

    save_pin_master(Secret("新しいパスワード"));
    EXPECT_EQ(load_pin_master()->view(), "新しいパスワード");
}

TEST_F(PinFileTest, DeleteRemovesFileAndKeyAndNeverFails) {
    save_pin_master(Secret(JAPANESE_MASTER));
    delete_pin_file();
    EXPECT_FALSE(pin_file_exists());
    EXPECT_FALSE(store_->load_key().has_value());
    EXPECT_TRUE(items_of_this_program(keyring_.bus_address()).empty());
    EXPECT_NO_THROW(delete_pin_file());
    EXPECT_FALSE(load_pin_master().has_value());
}

TEST_F(PinFileTest, ASymlinkIsNotFollowed) {
    save_pin_master(Secret(JAPANESE_MASTER));
    const auto elsewhere = test::test_root() / "pin-elsewhere";
    std::filesystem::rename(PIN_FILE(), elsewhere);
    std::filesystem::create_symlink(elsewhere, PIN_FILE());
    EXPECT_TRUE(pin_file_exists());
    EXPECT_FALSE(load_pin_master().has_value());
    std::filesystem::remove(elsewhere);
}

TEST_F(PinFileTest, AnUnwritableHomeFailsTheSaveWithAMessage) {
    const std::string home = std::getenv("HOME");
    const auto not_a_folder = test::test_root() / "plain-file";
    test::write_file(not_a_folder, "x");
    setenv("HOME", not_a_folder.c_str(), 1);
    try {
        save_pin_master(Secret(JAPANESE_MASTER));
        ADD_FAILURE() << "save_pin_master did not fail";
    } catch (const PinFileError& e) {
        EXPECT_NE(std::string(e.what()).find("PINファイル"), std::string::npos) << e.what();
    }
    setenv("HOME", home.c_str(), 1);
    EXPECT_FALSE(pin_file_exists());
}

// Without a usable Secret Service nothing can be saved, and loading gives nothing, quickly and
// without a message. GLib binds a process to the first session bus it uses, so each case runs in
// a fresh copy of this test program (a death test that is expected to exit with 0); the child
// reports what went wrong on stderr.
int check_save_fails_and_load_gives_nothing() {
    int faults = 0;
    auto fault = [&](const char* what) {
        std::fprintf(stderr, "FAULT: %s\n", what);
        ++faults;
    };
    const auto start = std::chrono::steady_clock::now();
    set_pin_key_store(std::make_shared<SecretServiceKeyStore>());
    remove_pin_file();
    try {
        save_pin_master(Secret(JAPANESE_MASTER));
        fault("save_pin_master succeeded");
    } catch (const PinFileError& e) {
        if (std::string(e.what()).empty()) fault("no message");
    } catch (...) {
        fault("save_pin_master threw something other than PinFileError");
    }
    if (pin_file_exists()) fault("a PIN file was written");
    // A file written while the keyring still worked cannot be opened now.
    test::write_file(PIN_FILE(), Fernet(Fernet::generate_key().view()).encrypt("x"));
    try {
        if (load_pin_master()) fault("load_pin_master gave a password");
        delete_pin_file();
    } catch (...) {
        fault("load or delete threw");
    }
    if (pin_file_exists()) fault("delete_pin_file left the file");
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) fault("too slow");
    return faults;
}

TEST(PinFileWithoutKeyringTest, BusWithoutSecretService) {
    EXPECT_EXIT(
        {
            test::PrivateBus bus;
            setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
            std::exit(check_save_fails_and_load_gives_nothing());
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PinFileWithoutKeyringTest, NoSessionBusAtAll) {
    EXPECT_EXIT(
        {
            const auto runtime = test::test_root() / "empty-runtime";
            std::filesystem::create_directories(runtime);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("DISPLAY");
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            std::exit(check_save_fails_and_load_gives_nothing());
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PinFileWithoutKeyringTest, ServiceWithoutAnyKeyringAndNoWayToPrompt) {
    EXPECT_EXIT(
        {
            TestKeyring keyring(TestKeyring::State::without_keyring);
            keyring.use_as_session_bus();
            std::exit(check_save_fails_and_load_gives_nothing());
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PinFileWithoutKeyringTest, LockedKeyringWithNoWayToPrompt) {
    EXPECT_EXIT(
        {
            TestKeyring keyring;
            keyring.use_as_session_bus();
            set_pin_key_store(std::make_shared<SecretServiceKeyStore>());
            remove_pin_file();
            save_pin_master(Secret(JAPANESE_MASTER));
            const auto before = load_pin_master();
            if (!before || before->view() != JAPANESE_MASTER) {
                std::fprintf(stderr, "FAULT: the file did not open while unlocked\n");
                std::exit(1);
            }
            const std::string file = test::read_file(PIN_FILE());
            keyring.lock();
            const auto start = std::chrono::steady_clock::now();
            int faults = 0;
            if (load_pin_master()) {
                std::fprintf(stderr, "FAULT: a locked keyring gave the password\n");
                ++faults;
            }
            try {
                save_pin_master(Secret("new"));
                std::fprintf(stderr, "FAULT: save succeeded with a locked keyring\n");
                ++faults;
            } catch (const PinFileError&) {
            }
            if (test::read_file(PIN_FILE()) != file) {
                std::fprintf(stderr, "FAULT: a failed save changed the file\n");
                ++faults;
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                std::fprintf(stderr, "FAULT: too slow\n");
                ++faults;
            }
            std::exit(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kiv::quick_unlock
