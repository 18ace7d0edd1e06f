#pragma once

#include <openssl/crypto.h>

#include <string>
#include <string_view>
#include <utility>

namespace kiv {

// Text or bytes that must not outlive their use: a password, a data key, derived key material.
// The whole buffer (the inline small-string buffer included) is wiped with OPENSSL_cleanse when
// the value is destroyed, reassigned or cleared. Copies are explicit, through copy().
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text) : s_(text) {}
    Secret(const char* data, std::size_t size) : s_(data, size) {}
    Secret(Secret&& other) noexcept { swap(other); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe();
            swap(other);
        }
        return *this;
    }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { wipe(); }

    Secret copy() const { return Secret(view()); }
    std::string_view view() const { return s_; }
    const char* data() const { return s_.data(); }
    char* data() { return s_.data(); }
    std::size_t size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    // Resizes without ever reallocating a buffer that held secret bytes: reserve first.
    void resize(std::size_t n) { s_.resize(n); }
    void reserve(std::size_t n) { s_.reserve(n); }
    void append(std::string_view more) { s_.append(more); }
    bool operator==(const Secret& other) const { return s_ == other.s_; }

    void wipe() {
        if (s_.capacity() > 0) OPENSSL_cleanse(s_.data(), s_.capacity());
        s_.clear();
    }

private:
    void swap(Secret& other) noexcept {
        // A text on the heap changes owner with its buffer (megabytes, for a decrypted vault). A
        // short one lives inside the string object and would be copied by a move, leaving its
        // bytes behind: it is copied into our buffer and the source wiped, so no stray copy
        // survives.
        if (other.s_.capacity() > std::string().capacity()) {
            s_ = std::move(other.s_);
        } else {
            s_.assign(other.s_);
        }
        other.wipe();
    }
    std::string s_;
};

}  // namespace kiv
