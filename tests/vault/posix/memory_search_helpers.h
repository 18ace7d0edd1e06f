#pragma once

// Reads this process's own writable memory through /proc/self/mem, for the tests of what the
// code leaves behind in it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kiv::test {

// Calls `visit` with every chunk of writable memory and the address it was read from;
// neighbouring chunks share `overlap` bytes, so nothing that long is cut in two. `visit` may
// change the chunk (unmask it, say): it is zeroed afterwards, so that what it made leaves no
// copy for the next search to find.
// Where a search looks: all writable memory, or all of it but the stack, for a search of what
// freed heap blocks keep. (Below the caller's frame the stack holds the vector registers the
// dynamic linker saved on a lazy binding, with whatever a copy last moved through them: see
// vault::wipe_stack_below.)
enum class SearchedMemory { all, without_stack };

void scan_writable_memory(
    std::size_t overlap,
    const std::function<void(std::uintptr_t address, char* data, std::size_t size)>& visit,
    SearchedMemory where = SearchedMemory::all);

// The byte every byte of a searched text is masked with, so that the search itself holds the
// text only masked.
inline constexpr unsigned char MEMORY_MASK = 0x5c;

// `plain` with every byte masked.
std::string masked(std::string_view plain);

// Counts the places in this process's writable memory where the text whose masked form is
// `masked_text` occurs, or, for a text longer than 32 bytes, its tail past the 16 bytes a heap
// free overwrites with list pointers.
int masked_occurrences(std::string_view masked_text, SearchedMemory where = SearchedMemory::all);

// Counts, while it lives, the heap blocks given back through operator delete that still hold the
// text whose masked form is `masked_text`: every copy the code frees without wiping it, looked
// at the moment it is freed, before a later allocation can take the block and hide it. One
// watch at a time.
class FreedBlockWatch {
public:
    explicit FreedBlockWatch(std::string masked_text);
    ~FreedBlockWatch();
    FreedBlockWatch(const FreedBlockWatch&) = delete;
    FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;

    int blocks() const;
};

}  // namespace kiv::test
