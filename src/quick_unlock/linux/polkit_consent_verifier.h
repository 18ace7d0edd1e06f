#pragma once

// Consent through polkit: CheckAuthorization of the program's own action for this process, with
// user interaction allowed, so the desktop's authentication agent asks for the account password.

#include <QDBusMessage>
#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

#include "quick_unlock/consent_verifier.h"

namespace kiv::quick_unlock {

// The action installed by src/resources/org.kiv.passwordmanager.policy (auth_self).
inline constexpr std::string_view POLKIT_ACTION_ID = "org.kiv.passwordmanager.unlock";
// The system bus, at its fixed place. Never taken from the environment: a polkit look-alike on
// another bus must not be able to approve.
inline constexpr std::string_view SYSTEM_BUS_ADDRESS = "unix:path=/run/dbus/system_bus_socket";

class PolkitConsentVerifier : public ConsentVerifier {
public:
    // bus_address and action_id are for tests; timeout_ms bounds the wait for the user's answer.
    explicit PolkitConsentVerifier(std::string bus_address = std::string(SYSTEM_BUS_ADDRESS),
                                   std::string action_id = std::string(POLKIT_ACTION_ID),
                                   int timeout_ms = 300000);

    // The prompt's text comes from the installed action, and polkit's agent places its own
    // window: `message` and `window` are not passed on.
    std::string verify(const std::string& message, NativeWindow window) override;
    // CheckAuthorization without interaction: available when polkit answers "authorised" or
    // "would ask"; unavailable without polkit, without the installed action, or on a plain no.
    ConsentAvailability check_availability() override;

private:
    // CheckAuthorization of the action for this process with `flags`; nothing when this
    // process cannot be described to polkit.
    std::optional<QDBusMessage> check_authorization(quint32 flags, int timeout_ms) const;

    std::string bus_address_;
    std::string action_id_;
    int timeout_ms_;
};

}  // namespace kiv::quick_unlock
