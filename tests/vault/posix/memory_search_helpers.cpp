#include "vault/posix/memory_search_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiv::test {

void scan_writable_memory(
    std::size_t overlap,
    const std::function<void(std::uintptr_t address, char* data, std::size_t size)>& visit) {
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) throw std::runtime_error("cannot open /proc/self/mem");
    std::vector<char> buffer(1 << 20);
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, name;
        fields >> range >> perms >> offset >> dev >> inode >> name;
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
        if (name == "[vvar]" || name == "[vsyscall]") continue;
        const auto dash = range.find('-');
        const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (end - start > (std::uintptr_t{1} << 30)) continue;  // sanitizer shadow
        for (std::uintptr_t at = start; at < end;) {
            const std::size_t want = std::min<std::uintptr_t>(buffer.size(), end - at);
            const ssize_t got = ::pread(mem, buffer.data(), want, static_cast<off_t>(at));
            if (got <= 0) break;
            const auto n = static_cast<std::size_t>(got);
            visit(at, buffer.data(), n);
            std::fill(buffer.begin(), buffer.begin() + static_cast<long>(n), 0);
            at += n > overlap ? n - overlap : n;
            if (n <= overlap) break;
        }
    }
    ::close(mem);
}

}  // namespace kiv::test
