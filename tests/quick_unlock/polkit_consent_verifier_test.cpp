#include "quick_unlock/linux/polkit_consent_verifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QXmlStreamReader>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>

#include "quick_unlock/child_process.h"
#include "quick_unlock/fake_authority.h"
#include "quick_unlock/private_bus.h"

namespace kiv::quick_unlock {
namespace {

using namespace std::chrono_literals;
using test::FakeAuthority;
using test::PrivateBus;

constexpr char TEST_ACTION[] = "org.kiv.passwordmanager.unlock";

// Runs `call` on a worker thread, as production does, while this thread serves the fake
// authority. Fails the test when no answer comes within `limit`.
template <typename Call>
auto from_worker(Call call, std::chrono::milliseconds limit) {
    auto answer = std::async(std::launch::async, call);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (answer.wait_for(5ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no answer within the limit";
            break;
        }
    }
    return answer.get();
}

std::string verify_from_worker(ConsentVerifier& verifier,
                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return from_worker([&] { return verifier.verify("確認", 0); }, limit);
}

ConsentAvailability availability_from_worker(ConsentVerifier& verifier) {
    return from_worker([&] { return verifier.check_availability(); }, std::chrono::seconds(20));
}

class PolkitConsentVerifierTest : public ::testing::Test {
protected:
    PrivateBus bus_;
    FakeAuthority authority_{bus_.address()};
    PolkitConsentVerifier verifier_{bus_.address(), TEST_ACTION, 3000};
};

TEST_F(PolkitConsentVerifierTest, EachAuthorityAnswerMapsToItsResult) {
    const QString failed = "org.freedesktop.PolicyKit1.Error.Failed";
    const struct {
        const char* name;
        std::function<void(FakeAuthority&)> answer;
        std::string_view result;
    } cases[] = {
        {"authorised", [](FakeAuthority& a) { a.answer_result(true, false); }, RESULT_VERIFIED},
        {"dismissed by the user",
         [](FakeAuthority& a) {
             a.answer_result(false, false, {{"polkit.dismissed", "true"}});
         },
         RESULT_CANCELED},
        {"challenge: no authentication agent",
         [](FakeAuthority& a) { a.answer_result(false, true); }, RESULT_UNAVAILABLE},
        {"action not registered",
         [&](FakeAuthority& a) {
             a.answer_error(failed, "Action org.kiv.passwordmanager.unlock is not registered");
         },
         RESULT_UNAVAILABLE},
        {"denied", [](FakeAuthority& a) { a.answer_result(false, false); }, RESULT_ERROR},
        {"denied with other details",
         [](FakeAuthority& a) {
             a.answer_result(false, false, {{"polkit.dismissed", ""}});
         },
         RESULT_ERROR},
        {"other polkit failure",
         [&](FakeAuthority& a) { a.answer_error(failed, "Error getting session"); }, RESULT_ERROR},
        {"cancelled by id",
         [](FakeAuthority& a) {
             a.answer_error("org.freedesktop.PolicyKit1.Error.Cancelled",
                            "Authorization was cancelled");
         },
         RESULT_ERROR},
        {"not authorised to ask",
         [](FakeAuthority& a) {
             a.answer_error("org.freedesktop.PolicyKit1.Error.NotAuthorized", "no");
         },
         RESULT_ERROR},
        {"bus refuses",
         [](FakeAuthority& a) { a.answer_error("org.freedesktop.DBus.Error.AccessDenied", "no"); },
         RESULT_ERROR},
        {"answer of another shape", [](FakeAuthority& a) { a.answer_wrong_signature(); },
         RESULT_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.answer(authority_);
        EXPECT_EQ(verify_from_worker(verifier_), c.result);
    }
    EXPECT_EQ(authority_.calls(), static_cast<int>(std::size(cases)));
}

// Field 22 of /proc/self/stat.
quint64 own_start_time() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 22; ++number)
        fields >> field;
    return std::stoull(field);
}

TEST_F(PolkitConsentVerifierTest, AsksForTheOwnProcessWithUserInteraction) {
    authority_.answer_result(true, false);
    ASSERT_EQ(verify_from_worker(verifier_), RESULT_VERIFIED);
    const QDBusMessage call = authority_.last_call();
    EXPECT_EQ(call.signature(), "(sa{sv})sa{ss}us");
    ASSERT_EQ(call.arguments().size(), 5);

    const auto subject = call.arguments().at(0).value<QDBusArgument>();
    QString kind;
    QVariantMap details;
    subject.beginStructure();
    subject >> kind >> details;
    subject.endStructure();
    EXPECT_EQ(kind, "unix-process");
    EXPECT_EQ(details.value("pid").toUInt(), static_cast<uint>(getpid()));
    EXPECT_EQ(details.value("start-time").toULongLong(), own_start_time());
    EXPECT_EQ(details.value("uid").toInt(), static_cast<int>(getuid()));

    EXPECT_EQ(call.arguments().at(1).toString(), TEST_ACTION);
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> request_details;
    call.arguments().at(2).value<QDBusArgument>() >> request_details;
    EXPECT_TRUE(request_details.isEmpty());
    EXPECT_EQ(call.arguments().at(3).toUInt(), 1u) << "AllowUserInteraction";
    EXPECT_EQ(call.arguments().at(4).toString(), "");
}

TEST_F(PolkitConsentVerifierTest, TheAvailabilityIsAskedWithoutAPrompt) {
    const QString failed = "org.freedesktop.PolicyKit1.Error.Failed";
    const struct {
        const char* name;
        std::function<void(FakeAuthority&)> answer;
        ConsentAvailability availability;
    } cases[] = {
        {"authorised", [](FakeAuthority& a) { a.answer_result(true, false); },
         ConsentAvailability::available},
        {"would ask (challenge)", [](FakeAuthority& a) { a.answer_result(false, true); },
         ConsentAvailability::available},
        {"never (a plain no)", [](FakeAuthority& a) { a.answer_result(false, false); },
         ConsentAvailability::unavailable},
        {"action not registered",
         [&](FakeAuthority& a) {
             a.answer_error(failed, "Action org.kiv.passwordmanager.unlock is not registered");
         },
         ConsentAvailability::unavailable},
        {"other polkit failure",
         [&](FakeAuthority& a) { a.answer_error(failed, "Error getting session"); },
         ConsentAvailability::error},
        {"answer of another shape", [](FakeAuthority& a) { a.answer_wrong_signature(); },
         ConsentAvailability::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.answer(authority_);
        EXPECT_EQ(availability_from_worker(verifier_), c.availability);
        ASSERT_EQ(authority_.last_call().arguments().size(), 5);
        EXPECT_EQ(authority_.last_call().arguments().at(1).toString(), TEST_ACTION);
        EXPECT_EQ(authority_.last_call().arguments().at(3).toUInt(), 0u) << "no interaction";
    }
}

TEST_F(PolkitConsentVerifierTest, AnAuthorityThatNeverAnswersEndsInErrorAfterTheTimeout) {
    authority_.answer_nothing();
    PolkitConsentVerifier impatient(bus_.address(), TEST_ACTION, 300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(verify_from_worker(impatient), RESULT_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(PolkitConsentVerifierWithoutPolkitTest, BusWithoutPolkitIsUnavailable) {
    PrivateBus bus;
    PolkitConsentVerifier verifier(bus.address(), TEST_ACTION, 3000);
    EXPECT_EQ(verify_from_worker(verifier), RESULT_UNAVAILABLE);
    EXPECT_EQ(availability_from_worker(verifier), ConsentAvailability::unavailable);
}

TEST(PolkitConsentVerifierWithoutPolkitTest, NoBusIsUnavailableAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    PolkitConsentVerifier verifier("unix:path=/nonexistent/kiv/system_bus_socket", TEST_ACTION);
    EXPECT_EQ(verify_from_worker(verifier), RESULT_UNAVAILABLE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// Sets an environment variable for the life of a scope.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PolkitConsentVerifierDefaultsTest, UsesTheSystemBusAtItsFixedPlaceNeverTheEnvironment) {
    EXPECT_EQ(SYSTEM_BUS_ADDRESS, "unix:path=/run/dbus/system_bus_socket");
    PrivateBus bus;
    FakeAuthority look_alike(bus.address());
    look_alike.answer_result(true, false);
    EnvironmentOverride system_bus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    EnvironmentOverride session_bus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    PolkitConsentVerifier verifier;
    const auto start = std::chrono::steady_clock::now();
    const std::string result = verify_from_worker(verifier, 60s);
    EXPECT_EQ(look_alike.calls(), 0);
    if (!std::filesystem::exists("/run/dbus/system_bus_socket")) {
        // No system bus here (a container, CI): unavailable, and at once.
        EXPECT_EQ(result, RESULT_UNAVAILABLE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
}

// The real polkitd, on a bus of the test's own. It runs as root and drops to its own account, so
// the test needs root (as in CI); elsewhere it is skipped.
class RealPolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "polkitd needs root to start";
        if (!std::filesystem::exists(POLKITD)) GTEST_SKIP() << "polkitd is not installed";
        bus_ = std::make_unique<PrivateBus>(true);
        polkitd_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{POLKITD, "--no-debug"},
            std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", bus_->address()}});
        ASSERT_TRUE(bus_->wait_for_name("org.freedesktop.PolicyKit1")) << "polkitd did not start";
    }

    static constexpr char POLKITD[] = "/usr/lib/polkit-1/polkitd";
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<test::ChildProcess> polkitd_;
};

TEST_F(RealPolkitTest, AnActionThatIsNotInstalledIsUnavailable) {
    PolkitConsentVerifier verifier(bus_->address(), "org.kiv.passwordmanager.no-such-action");
    EXPECT_EQ(verify_from_worker(verifier), RESULT_UNAVAILABLE);
}

TEST_F(RealPolkitTest, AnInstalledActionIsDecidedByPolkit) {
    // polkitd's own action, always installed with it. root passes every check; any other account
    // would need an authentication agent, and there is none here.
    PolkitConsentVerifier verifier(bus_->address(), "org.freedesktop.policykit.exec");
    EXPECT_EQ(verify_from_worker(verifier), getuid() == 0 ? RESULT_VERIFIED : RESULT_UNAVAILABLE);
}

TEST(PolkitActionFileTest, DeclaresTheActionForTheAccountsOwnPassword) {
    QFile file(KIV_TEST_TOOLS_DIR "/../../src/resources/org.kiv.passwordmanager.policy");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString action_id;
    QMap<QString, QString> messages;
    QMap<QString, QString> defaults;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        if (name == "action") {
            action_id = xml.attributes().value("id").toString();
        } else if (name == "message") {
            const QString lang = xml.attributes().value("xml:lang").toString();
            messages[lang] = xml.readElementText();
        } else if (name == "allow_any" || name == "allow_inactive" || name == "allow_active") {
            defaults[name] = xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(action_id.toStdString(), POLKIT_ACTION_ID);
    EXPECT_EQ(messages.value("ja"), "パスワードマネージャー: ロック解除");
    EXPECT_FALSE(messages.value("").isEmpty());
    EXPECT_EQ(defaults.size(), 3);
    for (const auto& value : defaults)
        EXPECT_EQ(value, "auth_self");
}

}  // namespace
}  // namespace kiv::quick_unlock
