/*
 * Finds copies of a text in this process's memory in two ways, given only the masked form of it.
 * The first walks the writable mappings in overlapping chunks, masks each chunk and counts the
 * matches. The second replaces the global operator new and delete, so that while a watch is set
 * each block given back is examined just before it is freed. Both rest on the same mask byte; the
 * watch itself is reached through one atomic pointer, which the constructor of FreedBlockWatch
 * sets and its destructor clears.
 */
#include "vault/posix/memory_search_helpers.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// The watched text (masked) and the count of freed blocks holding it; none outside a watch.
struct WatchedText {
    std::string masked;
    std::atomic<int> blocks{0};
};
// Constant-initialised to null, so that operator delete can read it even while other globals are
// still being constructed.
std::atomic<WatchedText*> watched_text{nullptr};

bool holds_watched_text(const unsigned char* block, std::size_t size, const std::string& masked) {
    const std::size_t n = masked.size();
    // Without the test for zero an empty text would match every block.
    if (n == 0 || size < n) return false;
    for (std::size_t i = 0; i + n <= size; ++i) {
        std::size_t k = 0;
        // The block's byte is masked, not the pattern unmasked, so the comparison never builds the
        // plain text: 0x41 in the block becomes 0x1d. The cast brings the int result back to char,
        // or bytes above 0x7f would not compare equal.
        while (k < n && static_cast<char>(block[i + k] ^ MEMORY_MASK) == masked[k])
            ++k;
        if (k == n) return true;
    }
    return false;
}

// Looks at the whole block as malloc sized it, spare bytes past the requested size included, and
// has to do so before the free. Nothing on this path may itself use operator delete, or it would
// come back here; hence the masked text is passed by reference.
void give_back(void* p) noexcept {
    if (p == nullptr) return;
    if (WatchedText* watch = watched_text.load(std::memory_order_acquire)) {
        if (holds_watched_text(static_cast<const unsigned char*>(p), ::malloc_usable_size(p),
                               watch->masked))
            watch->blocks.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

// malloc may answer a request for 0 bytes with null, which would pass for exhausted memory, so one
// byte is asked for instead.
void* take(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void scan_writable_memory(
    std::size_t overlap,
    const std::function<void(std::uintptr_t address, char* data, std::size_t size)>& visit,
    SearchedMemory where) {
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    // Throws, since a search that read nothing would look like one that found nothing.
    if (mem < 0) throw std::runtime_error("cannot open /proc/self/mem");
    std::vector<char> buffer(1 << 20);
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, name;
        fields >> range >> perms >> offset >> dev >> inode >> name;
        // Keeps mappings such as "rw-p". Read-only data is left out, so a literal kept there is
        // not counted.
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
        if (name == "[vvar]" || name == "[vsyscall]") continue;
        if (where == SearchedMemory::without_stack && name == "[stack]") continue;
        const auto dash = range.find('-');
        // The range is hexadecimal with its end exclusive: "1000-3000" gives 0x1000 and 0x3000,
        // 8192 bytes.
        const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (end - start > (std::uintptr_t{1} << 30)) continue;  // sanitizer shadow
        for (std::uintptr_t at = start; at < end;) {
            const std::size_t want = std::min<std::uintptr_t>(buffer.size(), end - at);
            const ssize_t got = ::pread(mem, buffer.data(), want, static_cast<off_t>(at));
            // A mapping that cannot be read, or has gone since its line was listed, is left and
            // the search goes on with the next; a short read is used as far as it went.
            if (got <= 0) break;
            const auto n = static_cast<std::size_t>(got);
            // Where the chunk is the buffer itself, the read copied what it had just read: no
            // memory of the process's own.
            const auto own = reinterpret_cast<std::uintptr_t>(buffer.data());
            // The part of the chunk that is the buffer: with the buffer at 0x5000 and 0x3000 bytes
            // read from 0x4000, the 0x2000 bytes from offset 0x1000 on are zeroed.
            const std::uintptr_t from = std::max(at, own);
            const std::uintptr_t to = std::min(at + n, own + buffer.size());
            if (from < to) std::fill_n(buffer.data() + (from - at), to - from, '\0');
            visit(at, buffer.data(), n);
            std::fill(buffer.begin(), buffer.begin() + static_cast<long>(n), 0);
            // The next chunk starts with this one's last bytes: 1048576 read with an overlap of 32
            // moves on by 1048544. A chunk no longer than the overlap steps by its own size, as
            // the difference would be zero or wrap around.
            at += n > overlap ? n - overlap : n;
            if (n <= overlap) break;
        }
    }
    ::close(mem);
}

// The watch is filled in before the exchange publishes it, so a concurrent free sees either no
// watch or a complete one. If another is set, this one is deleted by hand, because a constructor
// that throws gets no destructor call.
FreedBlockWatch::FreedBlockWatch(std::string masked_text) {
    auto* watch = new WatchedText;
    watch->masked = std::move(masked_text);
    WatchedText* none = nullptr;
    if (!watched_text.compare_exchange_strong(none, watch)) {
        delete watch;
        throw std::logic_error("one freed-block watch at a time");
    }
}

FreedBlockWatch::~FreedBlockWatch() {
    // The pointer is cleared before the delete runs, so freeing the watch passes through give_back
    // with no watch set.
    delete watched_text.exchange(nullptr);
}

int FreedBlockWatch::blocks() const {
    // Never null here: a constructor that could not set the watch has thrown.
    return watched_text.load()->blocks.load();
}

// Masking is its own inverse, so a second pass gives the plain text back. The copy is changed in
// place, which leaves no plain bytes in it.
std::string masked(std::string_view plain) {
    std::string out(plain);
    for (char& c : out)
        c = static_cast<char>(c ^ MEMORY_MASK);
    return out;
}

int masked_occurrences(std::string_view masked_text, SearchedMemory where) {
    std::vector<std::string> patterns{std::string(masked_text)};
    // With a text of 40 bytes the second pattern is its last 24. An intact copy matches both
    // patterns and adds 2, one whose first 16 bytes were overwritten adds 1, so for long texts the
    // result tells none from some rather than an exact number.
    if (masked_text.size() > 32) patterns.emplace_back(masked_text.substr(16));
    int found = 0;
    scan_writable_memory(
        masked_text.size(),
        [&](std::uintptr_t, char* data, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                data[i] = static_cast<char>(data[i] ^ MEMORY_MASK);
            for (const auto& p : patterns) {
                // Moves past each match by its whole length. The masked text must not be empty: an
                // empty pattern would match where it stands and `it` would never advance.
                for (char* it = data; it != data + n;) {
                    it = std::search(it, data + n, p.begin(), p.end());
                    if (it == data + n) break;
                    ++found;
                    it += p.size();
                }
            }
        },
        where);
    return found;
}

}  // namespace kiv::test

// The program's allocation functions, so that every block given back passes the watch. They take
// from and give back to malloc, as the standard ones do.
void* operator new(std::size_t size) {
    return kiv::test::take(size);
}
void* operator new[](std::size_t size) {
    return kiv::test::take(size);
}
void operator delete(void* p) noexcept {
    kiv::test::give_back(p);
}
void operator delete[](void* p) noexcept {
    kiv::test::give_back(p);
}
// The size given is not needed, as the watch asks malloc for the size of the block.
void operator delete(void* p, std::size_t) noexcept {
    kiv::test::give_back(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    kiv::test::give_back(p);
}
