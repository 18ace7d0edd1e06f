#include "quick_unlock/linux/polkit_consent_verifier.h"
#include "quick_unlock/linux/secret_service_key_store.h"
#include "quick_unlock/platform_backends.h"

namespace kiv::quick_unlock {

std::unique_ptr<KeyStore> make_platform_key_store() {
    return std::make_unique<SecretServiceKeyStore>();
}

std::unique_ptr<ConsentVerifier> make_platform_consent_verifier() {
    return std::make_unique<PolkitConsentVerifier>();
}

void allow_consent_prompt_foreground() {}

}  // namespace kiv::quick_unlock
