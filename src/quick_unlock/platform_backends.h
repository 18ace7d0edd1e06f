#pragma once

// The platform's own key store and consent verifier, chosen at build time (linux/ or windows/).

#include <memory>

#include "quick_unlock/consent_verifier.h"
#include "quick_unlock/key_store.h"

namespace kiv::quick_unlock {

std::unique_ptr<KeyStore> make_platform_key_store();
std::unique_ptr<ConsentVerifier> make_platform_consent_verifier();

// Lets the consent prompt, which another process shows, take the foreground: called on the GUI
// thread right before a verification starts (Windows: AllowSetForegroundWindow(ASFW_ANY);
// nothing to do on Linux, where the window is raised again afterwards).
void allow_consent_prompt_foreground();

}  // namespace kiv::quick_unlock
