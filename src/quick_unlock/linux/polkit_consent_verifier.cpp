#include "quick_unlock/linux/polkit_consent_verifier.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QString>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>

namespace kiv::quick_unlock {

namespace {

constexpr char AUTHORITY_SERVICE[] = "org.freedesktop.PolicyKit1";
constexpr char AUTHORITY_PATH[] = "/org/freedesktop/PolicyKit1/Authority";
constexpr char AUTHORITY_INTERFACE[] = "org.freedesktop.PolicyKit1.Authority";
constexpr quint32 NO_USER_INTERACTION = 0;
constexpr quint32 ALLOW_USER_INTERACTION = 1;
// The question without a prompt answers at once: it need not wait for the user.
constexpr int AVAILABILITY_TIMEOUT_MS = 15000;

// The start time of this process in clock ticks since boot (field 22 of /proc/self/stat), which
// polkit uses with the pid to tell this process from a later one with the same pid.
std::optional<quint64> process_start_time() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(end_of_name + 1));
    std::string field;
    // Fields after the name start at number 3 (state); the start time is number 22.
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) return std::nullopt;
    }
    try {
        return static_cast<quint64>(std::stoull(field));
    } catch (...) {
        return std::nullopt;
    }
}

// ("unix-process", {"pid": u, "start-time": t, "uid": i}): this process.
QDBusArgument own_process_subject(quint64 start_time) {
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("unix-process");
    subject.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    subject.beginMapEntry();
    subject << QStringLiteral("pid") << QDBusVariant(QVariant::fromValue<quint32>(getpid()));
    subject.endMapEntry();
    subject.beginMapEntry();
    subject << QStringLiteral("start-time") << QDBusVariant(QVariant::fromValue(start_time));
    subject.endMapEntry();
    subject.beginMapEntry();
    subject << QStringLiteral("uid")
            << QDBusVariant(QVariant::fromValue(static_cast<qint32>(getuid())));
    subject.endMapEntry();
    subject.endMap();
    subject.endStructure();
    return subject;
}

// No details: polkit lets only trusted callers pass them, so the prompt shows the action's own
// message from the installed policy.
QDBusArgument no_details() {
    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    return details;
}

std::string map_error(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    // No polkit on this bus, or it cannot be started.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) {
        return std::string(RESULT_UNAVAILABLE);
    }
    // The action's policy file is not installed.
    if (name == QLatin1String("org.freedesktop.PolicyKit1.Error.Failed") &&
        reply.errorMessage().contains(QLatin1String("is not registered"))) {
        return std::string(RESULT_UNAVAILABLE);
    }
    return std::string(RESULT_ERROR);
}

// The (is_authorized, is_challenge, details) structure of a CheckAuthorization reply.
struct AuthorizationResult {
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
};

std::optional<AuthorizationResult> parse_reply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != "(bba{ss})" ||
        reply.arguments().size() != 1) {
        return std::nullopt;
    }
    const auto argument = reply.arguments().at(0).value<QDBusArgument>();
    AuthorizationResult result;
    argument.beginStructure();
    argument >> result.authorized >> result.challenge >> result.details;
    argument.endStructure();
    return result;
}

std::string map_reply(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return map_error(reply);
    const std::optional<AuthorizationResult> result = parse_reply(reply);
    if (!result) return std::string(RESULT_ERROR);
    if (result->authorized) return std::string(RESULT_VERIFIED);
    if (result->details.value(QStringLiteral("polkit.dismissed")) == QLatin1String("true")) {
        return std::string(RESULT_CANCELED);
    }
    // Authentication would be needed but no agent can ask for it.
    if (result->challenge) return std::string(RESULT_UNAVAILABLE);
    return std::string(RESULT_ERROR);
}

// The answer to the question without interaction: polkit says "authorised" or "would ask" (a
// challenge) where a prompt can be shown, and a plain no where it never will be.
ConsentAvailability map_availability(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return map_error(reply) == RESULT_UNAVAILABLE ? ConsentAvailability::unavailable
                                                      : ConsentAvailability::error;
    }
    const std::optional<AuthorizationResult> result = parse_reply(reply);
    if (!result) return ConsentAvailability::error;
    return result->authorized || result->challenge ? ConsentAvailability::available
                                                   : ConsentAvailability::unavailable;
}

// Ends the private connection on every path out.
class BusConnection {
public:
    explicit BusConnection(const std::string& address)
        : name_(QStringLiteral("kiv-polkit-%1").arg(counter_.fetch_add(1))),
          connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    ~BusConnection() { QDBusConnection::disconnectFromBus(name_); }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    QDBusConnection& connection() { return connection_; }

private:
    static inline std::atomic<quint64> counter_{0};
    QString name_;
    QDBusConnection connection_;
};

}  // namespace

PolkitConsentVerifier::PolkitConsentVerifier(std::string bus_address, std::string action_id,
                                             int timeout_ms)
    : bus_address_(std::move(bus_address)),
      action_id_(std::move(action_id)),
      timeout_ms_(timeout_ms) {}

std::string PolkitConsentVerifier::verify(const std::string& /*message*/, NativeWindow /*window*/) {
    try {
        std::optional<QDBusMessage> reply =
            check_authorization(ALLOW_USER_INTERACTION, timeout_ms_);
        if (!reply) return std::string(RESULT_ERROR);
        return map_reply(*reply);
    } catch (...) {
        return std::string(RESULT_ERROR);
    }
}

ConsentAvailability PolkitConsentVerifier::check_availability() {
    try {
        std::optional<QDBusMessage> reply = check_authorization(
            NO_USER_INTERACTION, std::min(timeout_ms_, AVAILABILITY_TIMEOUT_MS));
        if (!reply) return ConsentAvailability::error;
        return map_availability(*reply);
    } catch (...) {
        return ConsentAvailability::error;
    }
}

std::optional<QDBusMessage> PolkitConsentVerifier::check_authorization(quint32 flags,
                                                                       int timeout_ms) const {
    const std::optional<quint64> start_time = process_start_time();
    if (!start_time) return std::nullopt;
    BusConnection bus(bus_address_);
    if (!bus.connection().isConnected()) {
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                         QStringLiteral("no system bus"));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(AUTHORITY_SERVICE), QLatin1String(AUTHORITY_PATH),
        QLatin1String(AUTHORITY_INTERFACE), QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(own_process_subject(*start_time))
         << QString::fromStdString(action_id_) << QVariant::fromValue(no_details()) << flags
         << QString();
    return bus.connection().call(call, QDBus::Block, timeout_ms);
}

}  // namespace kiv::quick_unlock
