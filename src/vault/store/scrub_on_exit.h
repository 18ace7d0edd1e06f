#pragma once

// Wipes a string holding decrypted data on every way out of a scope.

#include <string>

#include "vault/model/wipe.h"

namespace kiv {

class ScrubOnExit {
public:
    explicit ScrubOnExit(std::string& s) : s_(s) {}
    ~ScrubOnExit() { vault::wipe(s_); }
    ScrubOnExit(const ScrubOnExit&) = delete;
    ScrubOnExit& operator=(const ScrubOnExit&) = delete;

private:
    std::string& s_;
};

}  // namespace kiv
