#pragma once

// Reads this process's own writable memory through /proc/self/mem, for the tests of what the
// code leaves behind in it.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kiv::test {

// Calls `visit` with every chunk of writable memory and the address it was read from;
// neighbouring chunks share `overlap` bytes, so nothing that long is cut in two. `visit` may
// change the chunk (unmask it, say): it is zeroed afterwards, so that what it made leaves no
// copy for the next search to find.
void scan_writable_memory(
    std::size_t overlap,
    const std::function<void(std::uintptr_t address, char* data, std::size_t size)>& visit);

}  // namespace kiv::test
