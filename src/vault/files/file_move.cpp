#include "vault/files/file_move.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "vault/files/atomic_file.h"
#include "vault/files/file_copy.h"
#include "vault/files/file_error.h"
#include "vault/files/path_text.h"

namespace kiv::files {
namespace fs = std::filesystem;
namespace {

// The copy path of a move between file systems.
void copy_across(const fs::path& from, const fs::path& to) {
    copy_replacing_with_times(from, to);
    sync_parent_folder(to);
    if (const int err = remove_file(from); err != 0) {
        // The original stays the vault file: the copy is taken back.
        remove_file(to);
        throw_file_error(err, "cannot remove", from);
    }
    sync_parent_folder(from);
}

}  // namespace

int system_rename(const fs::path& from, const fs::path& to) {
    return rename_replacing(from, to);
}

void move_file(const fs::path& from, const fs::path& to, const RenameFunction& rename) {
    const int err = rename(from, to);
    if (err == 0) {
        // As the copy across file systems would be.
        make_owner_only(to);
        sync_parent_folder(to);
        return;
    }
    // Named by where it was going: that is the place a move is refused most often.
    if (err != EXDEV)
        throw FileError(err, to, "cannot move " + utf8_of(from) + " to " + utf8_of(to));
    copy_across(from, to);
}

}  // namespace kiv::files
