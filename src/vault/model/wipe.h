#pragma once

// Overwrites decrypted data before its memory is given back.

#include <openssl/crypto.h>

#include <cstddef>
#include <memory>
#include <string>

#include "vault/model/json_text.h"

namespace kiv::vault {

// Hands out memory as std::allocator does and wipes it when it is given back, so a text that
// grows leaves no copy in the buffers it outgrew.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const WipingAllocator&, const WipingAllocator&) { return true; }
};

// A text for decrypted data that is built up piece by piece.
using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Wipes the whole buffer of the string (its capacity) and empties it.
void wipe(std::string& s);
void wipe(WipedString& s);
// Wipes every text value inside the JSON value (recursively) and makes it null.
void wipe(Json& value);

// The stack this many bytes deep below the caller's frame is wiped by wipe_stack_below().
inline constexpr std::size_t STACK_WIPE_SIZE = 64 * 1024;

// Overwrites the STACK_WIPE_SIZE bytes of stack below the caller's frame. The functions that
// ran there leave decrypted data behind in their dead frames, and not only in their own
// variables: the dynamic linker, resolving a library function on its first call, saves every
// vector register on the stack, and those registers still hold whatever a copy of decrypted
// text last moved through them. Called once such work is done, from the frame it ran beneath.
void wipe_stack_below();

}  // namespace kiv::vault
