#pragma once

// File primitives of the vault subsystem. Every failure throws std::system_error whose what()
// names the file and carries the system's reason.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kiv::files {

// All bytes of a file.
std::string read_all(const std::filesystem::path& path);

// The first `max_size` bytes of a file, or all of it when it is shorter.
std::string read_start(const std::filesystem::path& path, std::size_t max_size);

// Writes `bytes` to path + ".tmp", flushes, fsyncs, closes, then renames it over `path` in one
// atomic step. The temporary file is always a new, owner-only one, never reached through a link
// (or other reparse point): a leftover of its name, a link included (never what it points to), is
// removed first. On failure `path` keeps its previous content and the temporary file is removed.
void write_atomic(const std::filesystem::path& path, std::string_view bytes);

// The same, except that right before the rename (and again after any wait for a file another
// program holds open) `still_as_read` is asked whether `path` still holds what the caller last
// read; when it answers false the temporary file is removed, `path` is left as it is and the
// answer is false. True once the new bytes are in place.
bool write_atomic_unless_changed(const std::filesystem::path& path, std::string_view bytes,
                                 const std::function<bool()>& still_as_read);

// The same write for a file in a folder the user chose (an export): the temporary file beside
// `path` takes a random name that no other file has, so no file there but `path` is touched. A
// link at `path` is replaced, never written through.
void write_atomic_beside(const std::filesystem::path& path, std::string_view bytes);

// Creates or empties `path` and writes `bytes` in place (no temporary file, no fsync). New files
// are created owner-only when `owner_only` is set. A link (or other reparse point) at `path` is
// refused, never written through.
void write_in_place(const std::filesystem::path& path, std::string_view bytes, bool owner_only);

// Forces the folder holding `path` to disk, so a rename into it survives a power cut. Folders
// that refuse fsync are left as they are.
void sync_parent_folder(const std::filesystem::path& path);

// Test seam: the steps of the writers above, for injecting the faults a real file system cannot
// be made to produce on demand. The injector sees every step with the path it acts on (for the
// opening of a temporary file of a random name: the file it is to replace) and answers 0 (go on) or
// an errno value, which fails that step as the system would. An empty injector (the default)
// removes it. Tests only; production never sets one.
enum class WriteStep { open, write, fsync, close, rename };
using WriteFaultInjector = std::function<int(WriteStep step, const std::filesystem::path& path)>;
void set_write_fault_injector(WriteFaultInjector injector);

}  // namespace kiv::files
